// The agent: its configuration, its state and what it holds between
// commands. One exists per process.
#pragma once

#include "KobSocket.h"
#include "Platform.h"
#include "ServerExchange.h"
#include "ZULDParser.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The options file's settings, with their defaults.
struct KobOptions {
    // An unset optional differs from an empty string: run looks up a password only if authMethod,
    // client and instance are set.
    std::optional<std::string> client;
    std::optional<std::string> instance;
    std::string language = "mmp";
    std::string version = "1.0";
    std::optional<std::string> password;
    std::optional<std::string> authMethod;
    std::optional<std::string> host;
    int port = 0;
    std::string prefix = "qel";
    std::string labelChars = "6";
    std::string mountMode = "blocking";
    std::optional<std::string> qelServer;
    std::vector<std::string> cartridgeTypes = {"LTO2"};
    bool autoLabel = false;
    // Retries after the first attempt. With the sleep time below, the defaults allow 12 * 20 = 240
    // seconds of sleeping for one dismount.
    int numRetries = 12;
    int retrySleepTime = 20;
    int numLogFiles = 8;
    // The one-byte key of the password file's transformation.
    unsigned char passwordMask;

    KobOptions();
};

class KOB {
public:
    // INITIALIZE leads from NEW to INITIALIZED; setState allows no way out of
    // INVALID_CONFIGURATION.
    enum State { NEW = 0, INITIALIZED = 1, INVALID_CONFIGURATION = 5 };

    KOB(std::string configPath, std::string logBaseName, std::string programName, Platform& platform);
    virtual ~KOB();

    // Not copyable: server is constructed with a reference to this object.
    KOB(const KOB&) = delete;
    KOB& operator=(const KOB&) = delete;

    // Writable on purpose: run stores the password here after the options have been read.
    KobOptions& options() { return opts; }
    Platform& platform() { return sys; }
    ServerExchange& exchange() { return server; }
    ZULDParser& parser() { return responseParser; }

    const std::string& getConfigPath() const { return configPath; }
    const std::string& getLogBaseName() const { return logBaseName; }
    const std::string& getProgramName() const { return programName; }

    int getState() const { return state; }
    // An invalid configuration stays invalid.
    void setState(int s);

    // The open server connection, or null.
    kob::Socket* getSocket() { return socket.get(); }
    // Takes ownership. A socket already held is destroyed by the assignment, without the explicit
    // close that dropSocket makes.
    void setSocket(std::unique_ptr<kob::Socket> s) { socket = std::move(s); }
    // Closes and deletes the connection.
    void dropSocket();

    // These three records decide what cleanup sends at exit; an empty one means there is nothing
    // to give back.
    const std::optional<std::string>& getMountedVolume() const { return mountedVolume; }
    const std::optional<std::string>& getTimedOutMountTask() const { return timedOutMountTask; }
    const std::optional<std::string>& getAllocatedVolume() const { return allocatedVolume; }
    void setMountedVolume(const std::string& v) { mountedVolume = v; }
    void setTimedOutMountTask(const std::string& t) { timedOutMountTask = t; }
    void setAllocatedVolume(const std::string& v) { allocatedVolume = v; }
    void clearMountedAndAllocated();
    void clearTimedOutAndAllocated();
    void clearAllocatedVolume() { allocatedVolume.reset(); }

    std::string taskId = "1";
    std::string mountTaskId;
    // Absolute deadline of the running command in seconds; 0 = none.
    std::int64_t expiry = 0;
    // Handed to setTimeLimit before each cleanup request, so an unmount does not use up the
    // allowance of the deallocate after it.
    int cleanupTimeLimit = 15;
    // Tells run whether to stop the network at exit.
    bool networkStarted = false;

private:
    // Held by reference, so the platform must outlive the KOB.
    Platform& sys;
    KobOptions opts;
    std::string configPath;
    std::string logBaseName;
    std::string programName;
    int state = NEW;
    std::unique_ptr<kob::Socket> socket;
    std::optional<std::string> mountedVolume;
    std::optional<std::string> timedOutMountTask;
    std::optional<std::string> allocatedVolume;
    ZULDParser responseParser;
    // Declared last, so the other members exist when it is constructed with the KOB.
    ServerExchange server;
};
