// Runs the emulator's real request and order code against a media-manager
// server whose answers come from the fuzz input, so that counts, names,
// texts and cut answers from the server reach the orders.
//
// Input: byte 0 picks the request (one of the library orders, read
// configuration, message-id status, init), bytes 1-64 are the frame body
// from offset 20 (the order block of a 0x31 frame at 38), and the rest are
// the server's answers, one per request the order sends, separated by NUL
// bytes; an "@" in an answer stands for the task id of the request it
// answers. When the answers run out the server closes the connection.
#include "Communicator.h"
#include "EmulatorConfig.h"
#include "HostManager.h"
#include "LM6261Message.h"
#include "LM6261MessageFactory.h"
#include "LmLink.h"
#include "ZULDInterface.h"

#include "BufferedInputStream.h"
#include "Socket.h"
#include "SocketInputStream.h"
#include "zuldInternal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

constexpr std::size_t FRAME_SIZE = 2048;
constexpr std::size_t BODY = 20;
constexpr std::size_t BODY_BYTES = 64;
constexpr std::size_t TYPE = 14;
constexpr std::size_t ORDER = 38;

struct Request {
    std::uint8_t type;
    std::uint8_t order;
};

const Request REQUESTS[] = {
    {0x31, 0x01}, {0x31, 0x02}, {0x31, 0x03}, {0x31, 0x0A}, {0x31, 0x0C},
    {0x31, 0x18}, {0x31, 0x7F}, {0x82, 0x00}, {0x38, 0x00}, {0x80, 0x00},
};

// The server's side of both handles: each request sent takes the next
// answer, with the request's task id put in for "@".
class ScriptedServer {
public:
    void load(const std::uint8_t* data, std::size_t size)
    {
        answers.clear();
        std::string answer;
        for (std::size_t i = 0; i < size; ++i) {
            if (data[i] == 0) {
                answers.push_back(answer);
                answer.clear();
            } else {
                answer += static_cast<char>(data[i]);
            }
        }
        answers.push_back(answer);
    }
    std::string answer(const char* request, std::size_t len)
    {
        if (answers.empty()) {
            return "";
        }
        const std::string text(request, len);
        std::string task;
        const std::size_t at = text.find("task[\"");
        if (at != std::string::npos) {
            const std::size_t end = text.find('"', at + 6);
            task = text.substr(at + 6, end == std::string::npos ? std::string::npos : end - at - 6);
        }
        std::string out;
        for (char c : answers.front()) {
            out += c == '@' ? task : std::string(1, c);
        }
        answers.pop_front();
        return out;
    }
    bool exhausted() const { return answers.empty(); }

private:
    std::deque<std::string> answers;
};

ScriptedServer server;

class ScriptedSocket : public Socket {
public:
    int connect(const char*, int) override { return 0; }
    bool close() override { return false; }
    int send(const char* msg, size_t len) override
    {
        incoming += server.answer(msg, len);
        return static_cast<int>(len);
    }
    int receive(char* buf, size_t len) override
    {
        const size_t n = std::min(len, incoming.size());
        std::memcpy(buf, incoming.data(), n);
        incoming.erase(0, n);
        return static_cast<int>(n);
    }
    int getHandle() override { return -1; }
    InputStream* getInputStream() override { return &in; }
    BufferedInputStream* getBufferedInputStream() override { return &bin; }

private:
    std::string incoming;
    SocketInputStream in{this};
    BufferedInputStream bin{&in};
};

void install(ZULDHandle h)
{
    delete handleSocket(h);
    h->reserved3 = new ScriptedSocket();
}

// The folder of the host table goes when the fuzzer ends.
struct Folder {
    std::string path;
    ~Folder()
    {
        if (!path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
};

Folder folder;

// Settings once per process: no server to connect to, answers to a port
// nobody listens on, the host table in a folder of its own in memory.
void setUp()
{
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    char inMemory[] = "/dev/shm/zuldorderfuzz.XXXXXX";
    char onDisk[] = "/tmp/zuldorderfuzz.XXXXXX";
    const char* dir = mkdtemp(inMemory);
    if (dir == nullptr) {
        dir = mkdtemp(onDisk);
    }
    if (dir == nullptr) {
        std::abort();
    }
    folder.path = dir;
    const std::string table = std::string(dir) + "/lmclients.txt";
    const std::string config = std::string(dir) + "/zuld6261.cfg";
    FILE* f = std::fopen(config.c_str(), "w");
    if (f == nullptr) {
        std::abort();
    }
    std::fprintf(f, "host = 127.0.0.1\nport = 1\nhostfile = %s\nblockmounts = false\n", table.c_str());
    std::fclose(f);
    const char* argv[] = {"zuld6261", "-cf", config.c_str()};
    std::ostringstream messages;
    EmulatorConfig::current().parseCommandLine(3, argv, messages, nullptr);
    EmulatorConfig::current().readConfigFile(messages);
    HostManager::setFileName(table.c_str());
    Communicator::setPort(1);
    setApiSleepHook([](unsigned) {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const LM6261MessageFactory factory;
    setUp();
    if (size < 1 + BODY_BYTES) {
        return 0;
    }
    const Request& kind = REQUESTS[data[0] % (sizeof REQUESTS / sizeof REQUESTS[0])];
    byte frame[FRAME_SIZE] = {};
    std::memcpy(frame + BODY, data + 1, BODY_BYTES);
    frame[0] = static_cast<byte>((FRAME_SIZE - 2) >> 8);
    frame[1] = static_cast<byte>(FRAME_SIZE - 2);
    frame[2] = 0xFE;
    frame[TYPE] = kind.type;
    if (kind.type == 0x31) {
        frame[ORDER] = kind.order;
    }
    server.load(data + 1 + BODY_BYTES, size - 1 - BODY_BYTES);

    ZULDInterface::releaseAll();
    ZULDInterface zuld;
    install(zuld.getHandle());
    install(zuld.getAdmHandle());
    // Answers go out over the daemon's own link; nothing listens at port 1,
    // so every send fails at once.
    Communicator communicator;
    LmLink link(communicator);
    std::unique_ptr<LM6261Message> request(factory.createMessage(frame, FRAME_SIZE, "127.0.0.1", 40000));
    if (request != nullptr) {
        request->setHostLink(&link);
        request->execute();
    }
    // Completions of the orders that wait for their server task, as the idle
    // loop runs them, while answers are left.
    if (!server.exhausted() && ZULDInterface::getNumWaitRequests() > 0) {
        zuld.checkWaitRequests(factory, link);
    }
    ZULDInterface::releaseAll();
    return 0;
}
