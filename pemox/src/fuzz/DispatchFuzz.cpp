// Arbitrary bytes as a library message for a library with one pending
// request: the first byte picks the request's kind (its record is as long
// as its kind's), the rest is the frame, count first, handed to the
// dispatcher. The request carries message id 0x01000001 and query id
// 0x01000002, so answers can find it.
#include "ClientRequestTable.h"
#include "DaemonState.h"
#include "LibraryMessageDispatch.h"
#include "UserCommands.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

constexpr std::uint32_t HID = 0x01000001;
constexpr std::uint32_t QID = 0x01000002;

// The trace rings go to a folder of the run's own, in the folder the fuzzer
// runs in (build-fuzz), never under the system's paths.
std::string scratchRoot()
{
    char pattern[] = "qotrd-fuzz-XXXXXX";
    const char* root = mkdtemp(pattern);
    const std::string path = root != nullptr ? root : ".";
    for (const char* folder : {"/etc", "/var", "/var/log"}) {
        mkdir((path + folder).c_str(), 0700);
    }
    return path;
}

DaemonState& daemonState()
{
    static DaemonState state{DaemonOptions{}, DaemonPaths::under(scratchRoot())};
    return state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    std::size_t count = 0;
    const ClientRequest* table = RequestTable(&count);
    const ClientRequest& kind = table[data[0] % count];
    DaemonState& state = daemonState();
    Library library{};
    std::strcpy(library.name, "FUZZ");
    library.online = 1;
    UserCommand* command = nullptr;
    state.allocator.allocate(&command);
    command->clientFd = -1;
    command->op = kind.op;
    command->hid = HID;
    command->qid = QID;
    command->passthru = kind.op == 57;
    command->record = new std::uint8_t[kind.recordLength + 1]();
    LinkUserCommand(library, command);
    ParseLibraryMessage(state, library, data + 1, size - 1);
    while (library.userCommands != nullptr) {
        FreeUserCommand(state, library, library.userCommands);
    }
    return 0;
}
