// The emulator's two handles on the media-manager server, created and
// connected once per process and handed to every request: the user handle
// for the library orders and queries, the administrator handle for commands
// that need administrator rights. Also the wait list of mounts and demounts
// whose completion message is sent once their server task has finished.
#pragma once

#include "WaitRequest.h"
#include "zuldcapi.h"

#include <cstddef>
#include <list>
#include <string>

class EmulatorConfig;
class LM6261Message;
class HostLink;
class LM6261MessageFactory;

class ZULDInterface {
public:
    static constexpr const char* CLIENT_VERSION = "1.3.2.9";

    // Takes the process's settings.
    ZULDInterface();
    // Takes the given settings (tests).
    explicit ZULDInterface(const EmulatorConfig& settings);
    virtual ~ZULDInterface();

    // Creates and connects each handle that does not exist yet; connected
    // tells whether one of them connected now. A handle whose connect fails
    // stays: the client API reconnects it when it is next used.
    void initialize();
    bool isConnected() const;
    ZULDHandle getHandle() const;
    ZULDHandle getAdmHandle() const;

    // The handles stay connected for the life of the process; the orders
    // call these around each request to no effect. Always 1.
    int connect();
    int admConnect();
    int disconnect();
    int admDisconnect();

    // Appends a pending completion built from copies of what it is given
    // (m's whole frame buffer, its host and port; zero records for null).
    // Always 0.
    int addWaitRequest(LM6261Message* m, const std::string& taskId, zuldDrive* drive, zuldVolume* volume);
    // Reads the answers that the server has sent on the user handle's
    // connection (waiting at most waitMs, once, and only when a task is
    // still running by what is already filed), then looks every pending task
    // up in list order. A finished task (success, error, cancelled) has its
    // request rebuilt from the stored frame by factory and gets its
    // postExecute with the stored records, the task status and the API
    // status of an error; the entry is then dropped. A task the task-id
    // keeper no longer holds is dropped without a message; a running one
    // stays. Always 0. The rebuilt request answers over link.
    int checkWaitRequests(const LM6261MessageFactory& factory, HostLink& link, int waitMs = WALK_WAIT_MS);
    // The same with the emulator's request classes.
    int checkWaitRequests(HostLink& link);
    // For the daemon's loop, which waits for those answers among its own
    // descriptors: the user handle's connection while a task waits (else
    // -1), and whether a walk is due without it telling: answers were
    // already read off it into memory, or filed by a request since the last
    // walk.
    int answerDescriptor() const;
    bool walkDue() const;

    static constexpr int WALK_WAIT_MS = 1000;
    // Answers for other tasks that one walk reads beyond one per entry.
    static constexpr std::size_t MAX_FOREIGN_ANSWERS = 16;

    static std::size_t getNumWaitRequests();
    // Disconnects and deletes both handles and empties the wait list, so that
    // the next object connects anew.
    static void releaseAll();

private:
    static bool anyTaskRunning();
    static void readWaitingAnswers(int waitMs);

    // A new handle with the client version and the answer time limit,
    // connected to host and port; connected is set when the hello is welcome.
    ZULDHandle createAndConnect(const std::string& client, const std::string& instance, const std::string& password);

    bool connected;
    std::string host;
    int port;
    std::string client;
    std::string instance;
    std::string password;
    std::string admclient;
    std::string adminstance;
    std::string admpassword;
    int answerTimeout;

    static ZULDHandle handle;
    static ZULDHandle admhandle;
    static std::list<WaitRequest> waitList;
    // The task-id keeper's count of recorded answers when the last walk
    // looked.
    static unsigned long walkedAtUpdate;
};
