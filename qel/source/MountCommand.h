// MOUNT: a private volume the server knows, or a scratch volume allocated
// on a free cartridge, mounted on a drive; the reply names the device.
#pragma once

#include "QELCommand.h"

#include <optional>
#include <string>

class MountCommand : public QELCommand {
public:
    explicit MountCommand(const std::string& line);
    void execute(KOB& kob) override;

    // The volume name of a scratch cartridge's PCL for the numlabelchars
    // setting.
    static std::string buildVolumeName(const std::string& pcl, const std::string& labelChars);
    // The request texts; none when a value may not be quoted.
    std::optional<std::string> allocationQuery(KOB& kob, bool onlineFirst) const;
    std::optional<std::string> mountRequest(KOB& kob) const;

    bool isScratch() const { return scratch; }

private:
    // Each ends with the reply and the agent's stop, or returns to mount.
    void findAndAllocate(KOB& kob, int& i, int& j, bool onlineFirst);
    void lookUpPrivate(KOB& kob);
    void mounted(KOB& kob);
    [[noreturn]] void fail(KOB& kob, const std::string& result);
    std::string reply(const std::string& device, const std::string& result) const;

    std::string library;
    std::string volumeWord;
    std::string accessMode;
    std::string deviceTypes;
    bool scratch = true;
    std::string timeLimit;
    std::string userId;
    std::string volumeNumber;
    std::string location;
    std::string cartridge;
    std::string cartridgeType;
    std::string volumeName;
};
