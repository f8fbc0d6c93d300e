// A daemon state with one library and a recording library link, and a
// client that hands the daemon one connection at a time.
#pragma once

#include "ClientRequests.h"
#include "DeviceList.h"
#include "LibraryDefinitions.h"
#include "MessageIds.h"
#include "RequestFrames.h"
#include "RequestLink.h"
#include "RingFile.h"
#include "TempDir.h"
#include "orvatl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Builds and looks devices up with the daemon's own code; queues, sends
// and library-state steps are recorded.
class RecordingLink : public RequestLink {
public:
    int Build(DaemonState& state, Library& library, UserCommand& command) override
    {
        return BuildRequestFrame(state, library, command);
    }
    // A set queueError is returned before anything is recorded and leaves the command without a
    // new id. Otherwise the command gets the library's next message id, and the same id is kept in
    // queued, so a test can build a library message that names this request.
    int Queue(DaemonState&, Library& library, UserCommand& command, std::uint32_t frameLength) override
    {
        if (queueError != 0) {
            return queueError;
        }
        command.hid = NextMessageId(library);
        queued.push_back({command.op, frameLength, command.hid});
        return 0;
    }
    int SelectDefaultDevice(DaemonState& state, Library& library, UserCommand& command) override
    {
        return ::SelectDefaultDevice(state, library, command);
    }
    int GetDeviceInfo(DaemonState& state, Library& library, UserCommand& command, std::uint32_t number) override
    {
        return ::GetDeviceInfo(state, library, command, number);
    }
    std::uint32_t NextMessageId(Library& library) override { return ::NextMessageId(library); }
    // Keeps the frame's bytes before it looks at the id, so a refused frame can be examined too. A
    // command whose hid is still 0 fails with EIO: the daemon has to give a passthru its id before
    // it sends the frame.
    int SendPassthru(DaemonState&, Library&, UserCommand& command, const std::uint8_t* frame, std::size_t n) override
    {
        sentPassthru.assign(frame, frame + n);
        return command.hid == 0 ? EIO : passthruError;
    }
    void SendOfflineMessage(DaemonState&, Library&) override { steps.push_back("offline message"); }
    void TakeLibraryOffline(DaemonState&, Library&) override { steps.push_back("take offline"); }
    void ReleaseRequests(DaemonState&, Library&) override { steps.push_back("release"); }
    void InitResponse(DaemonState&, Library&, std::uint8_t*, std::size_t) override { steps.push_back("init response"); }
    void AttachmentPage(DaemonState&, Library&, UserCommand&, std::uint8_t*, std::size_t) override
    {
        steps.push_back("attachment page");
    }
    void AttachmentChange(DaemonState&, Library&) override { steps.push_back("attachment change"); }

    // Plain copies of the command's values, still readable after the command has been answered and
    // taken from the library's list.
    struct Queued {
        std::uint32_t op, frameLength, hid;
    };
    std::vector<Queued> queued;
    std::vector<std::uint8_t> sentPassthru;
    std::vector<std::string> steps;
    int queueError = 0;
    int passthruError = 0;
};

class ClientFixture : public ::testing::Test {
protected:
    ClientFixture()
    {
        // Parents come before children, because mkdir makes one level at a time.
        for (const char* folder : {"/etc", "/var", "/var/log"}) {
            mkdir((dir.path() + folder).c_str(), 0755);
        }
        state.allocator.allocate(&library);
        std::strcpy(library->name, "LIB1");
        std::strcpy(library->identifier, "LIB1ID");
        std::strcpy(library->addressText[0], "10.0.0.1");
        library->addressCount = 1;
        library->online = 1;
        library->devicesKnown = 1;
        library->fd = -1;
        AppendLibrary(state, library);
        state.requestLink = &link;
    }
    // Closes the client ends alone; each daemon end was handed to ServeClientRequest and is not
    // touched here.
    ~ClientFixture() override
    {
        for (int fd : clients) {
            close(fd);
        }
    }

    void addDevice(std::uint32_t number, std::uint8_t cuid, std::uint8_t dev, std::uint32_t zmf = 0)
    {
        DeviceEntry* device = nullptr;
        state.allocator.allocate(&device);
        std::strcpy(device->type, "3592");
        std::strcpy(device->model, "E07");
        std::strcpy(device->serial, "SER0001");
        device->deviceNumber = number;
        device->cuid = cuid;
        device->dev = dev;
        device->zmfNumber = zmf;
        AppendDevice(*library, device);
    }

    // Hands the daemon a connection that carries header and record; the
    // client's end, to read the answers from.
    int send(const ClientRequestHeader& header, const void* record = nullptr, std::size_t length = 0)
    {
        int ends[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        // Header and record are written before ServeClientRequest reads them, all in one thread,
        // so the socket has to hold both. With too small a buffer the second send would block with
        // nobody left to read.
        int size = 1 << 20;
        setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        setsockopt(ends[1], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        EXPECT_EQ(::send(ends[0], &header, sizeof header, 0), static_cast<ssize_t>(sizeof header));
        if (record != nullptr) {
            EXPECT_EQ(::send(ends[0], record, length, 0), static_cast<ssize_t>(length));
        }
        clients.push_back(ends[0]);
        ServeClientRequest(state, ends[1]);
        return ends[0];
    }

    // descriptor holds the open's number for ordinary requests and the ZMF number for
    // LM_LIBRARY_ZMF_SCSI_OPEN. The zeroed struct and the size less one keep libraryName
    // terminated even when name is too long.
    static ClientRequestHeader header(std::uint8_t op, int descriptor, const char* name = "")
    {
        ClientRequestHeader h{};
        h.op = op;
        std::strncpy(h.libraryName, name, sizeof h.libraryName - 1);
        h.descriptor = descriptor;
        h.clientPid = 0x1234;
        return h;
    }

    // The header reply, or INT32_MIN when none came.
    static HeaderReply readReply(int fd)
    {
        HeaderReply value = INT32_MIN;
        return readAll(fd, &value, sizeof value) ? value : INT32_MIN;
    }

    // A stream may deliver a record in pieces, so the loop goes on until length bytes are in.
    // limitMs bounds each wait, not the whole read. A timeout, an error or an early end gives
    // false, with the bytes read so far left in buffer.
    static bool readAll(int fd, void* buffer, std::size_t length, int limitMs = 2000)
    {
        char* bytes = static_cast<char*>(buffer);
        while (length > 0) {
            pollfd entry{fd, POLLIN, 0};
            if (poll(&entry, 1, limitMs) != 1) {
                return false;
            }
            const ssize_t got = recv(fd, bytes, length, 0);
            if (got <= 0) {
                return false;
            }
            bytes += got;
            length -= static_cast<std::size_t>(got);
        }
        return true;
    }

    // True when the daemon has closed its end and nothing more is waiting.
    static bool closed(int fd)
    {
        char byte;
        // recv gives 0 at the end of the stream; an unread byte would give 1, so leftover answer
        // data makes this false.
        pollfd entry{fd, POLLIN, 0};
        return poll(&entry, 1, 2000) == 1 && recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
    }

    // True when the daemon keeps the connection open (nothing to read yet).
    static bool pending(int fd)
    {
        // A zero timeout is enough because ServeClientRequest has already returned. A closed end
        // also counts as readable, so this is false for a dropped connection.
        pollfd entry{fd, POLLIN, 0};
        return poll(&entry, 1, 0) == 0;
    }

    int open(const char* name = "LIB1") { return readReply(send(header(LM_LIBRARYOPEN, 0, name))); }

    std::string trace(const char* target = "LIB1") const { return RingFile::joined(state.ring.filePath(target, 1)); }

    // Comes before state, whose paths are built from it. Members are destroyed in reverse order,
    // so the folder outlasts the state.
    TempDir dir;
    DaemonState state{DaemonOptions{}, DaemonPaths::under(dir.path())};
    Library* library = nullptr;
    RecordingLink link;
    std::vector<int> clients;
};
