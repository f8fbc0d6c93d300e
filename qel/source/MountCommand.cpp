/*
 * Carries out one MOUNT line: the constructor splits it into fields and execute drives the rest
 * through the KOB's server exchange. A scratch volume is first found and allocated by
 * findAndAllocate, a private one is looked up once by lookUpPrivate; then the mount request goes
 * out, and mounted labels the volume if asked and sends the success reply. The volume name is
 * shared state: fixed by the line for a private volume, set anew by each allocation for a scratch
 * one. Failures end in a reply and the agent's stop, so the helpers return to execute just when
 * the next step may go on.
 */
#include "MountCommand.h"

#include "Agent.h"
#include "AgentLog.h"
#include "CommandHelpers.h"
#include "KOB.h"
#include "RequestFormat.h"
#include "WriteLabel.h"

#include <cstdlib>
#include <strings.h>

using AgentLog::logMessage;
using CommandHelpers::errorText;

namespace {

// Bounds the allocations repeated because another request took the cartridge or the name first; it
// is separate from the numretries option.
constexpr int MAX_RACES = 64;

bool present(const char* s)
{
    return s != nullptr && *s != '\0';
}

std::string cut(const std::string& s, std::size_t n)
{
    return s.substr(0, n);
}

// A request result mapped onto a reply: the exchange's own failures are the
// agent's, a time-out is the server's.
std::string mapped(int requestResult, const std::string& named)
{
    if (requestResult >= ZULD_ERR_AUTH && requestResult <= ZULD_ERR_SYSTEM) {
        return "INTERNAL_ERROR";
    }
    if (requestResult == ZULD_ERR_TIMEOUT) {
        return "TIMED_OUT";
    }
    return named;
}

// A request that could not be formatted is not sent and counts as ZULD_ERR_ERROR, so callers treat
// it like a failed exchange.
int process(KOB& kob, const std::optional<std::string>& text)
{
    return text ? kob.exchange().processZULDCommand(*text) : ZULD_ERR_ERROR;
}

} // namespace

MountCommand::MountCommand(const std::string& line) : QELCommand(line)
{
    std::vector<std::string> w = words(5);
    library = word(w, 0);
    volumeWord = cut(word(w, 1), 63);
    accessMode = word(w, 2);
    deviceTypes = word(w, 3);
    // For a scratch mount the volume name stays empty until a cartridge is allocated; volumeWord
    // keeps the word of the line for failure replies.
    scratch = strcasecmp(volumeWord.c_str(), "SCRTCH") == 0;
    timeLimit = word(w, 4);
    userId = word(w, 5);
    volumeNumber = word(w, 6);
    location = word(w, 7);
    if (!scratch) {
        volumeName = volumeWord;
    }
}

std::string MountCommand::buildVolumeName(const std::string& pcl, const std::string& labelChars)
{
    // An empty setting means 6, and so does text without a leading number, for which strtol gives
    // 0. With the setting 8, the PCL ABC123L5 is used whole; with 6 it becomes ABC123.
    long parsed = labelChars.empty() ? 6 : std::strtol(labelChars.c_str(), nullptr, 10);
    unsigned long n = static_cast<unsigned long>(parsed);
    if (n < 6) {
        logMessage("buildAllocateCommand:numChars(%ld) < 6 setting it to 6", parsed);
        n = 6;
    } else if (n > 64) {
        n = 62;
    }
    return cut(pcl, n < 63 ? n : 63);
}

std::optional<std::string> MountCommand::allocationQuery(KOB& kob, bool onlineFirst) const
{
    // One streq clause is built for each configured cartridge type; together they fill the or() of
    // the query, so a cartridge of one of these types matches.
    std::string types;
    for (const std::string& t : kob.options().cartridgeTypes) {
        std::optional<std::string> clause = formatRequest("streq(Cartridge.\"CartridgeTypeName\" \"%s\") ", {t});
        if (!clause) {
            return std::nullopt;
        }
        types += *clause;
    }
    const KobOptions& o = kob.options();
    // The %r places take finished request text, the %s places take plain values. The order decides
    // which cartridge wins: group priorities first, then the one mounted longest ago, then the
    // lowest PCL; number[first] keeps one. With onlineFirst, the library's online state is ranked
    // ahead of all these.
    return formatRequest(
        "show task[\"%s\"] report[Cartridge.\"CartridgePCL\" Cartridge.\"CartridgeTypeName\"] "
        "match[and(streq(Library.\"LibraryDisabled\" \"false\")strne(LM.\"LMStateSoft\" \"absent\") "
        "streq(LM.\"LMStateHard\" \"ready\") streq(CartridgeGroupApplication.\"ApplicationName\" \"%s\") or(%r) "
        "streq(Cartridge.\"CartridgeID\" Slot.\"CartridgeID\") and(streq(Cartridge.\"CartridgeID\" "
        "Partition.\"CartridgeID\") streq(Partition.\"PartitionAllocatable\" \"true\")))] "
        "order[%rnumlohi(CartridgeGroupApplication.\"CartridgeGroupApplicationPriority\")"
        "numlohi(CartridgeGroup.\"CartridgeGroupPriority\")numlohi(Cartridge.\"CartridgeTimeMountedLast\")"
        "strlohi(Cartridge.\"CartridgePCL\")] number[first];",
        {kob.exchange().makeTaskId(), o.client ? *o.client : "", types,
         onlineFirst ? "numhilo(Library.\"LibraryOnline\")" : ""});
}

std::optional<std::string> MountCommand::mountRequest(KOB& kob) const
{
    const KobOptions& o = kob.options();
    std::string where = kob.platform().network.addressLookup(o.qelServer ? *o.qelServer : "");
    // The task id is kept in the KOB, not just in the text, because execute records it when the
    // mount times out. Each call makes a new id, so a repeated mount replaces it.
    kob.mountTaskId = kob.exchange().makeTaskId();
    return formatRequest(
        "mount task[\"%s\"]%r volname[\"%s\"] where[\"%s\"] when[\"%s\"] "
        "report[MountLogical.\"MountLogicalHandle\"];",
        {kob.mountTaskId, accessMode == "READONLY" ? " accessmode[\"readonly\"]" : "", volumeName, where, o.mountMode});
}

std::string MountCommand::reply(const std::string& device, const std::string& result) const
{
    // Success names the real volume; a failure repeats the word of the line, so a failed scratch
    // mount answers with SCRTCH and not with a volume that has been given back.
    const std::string& volume = result == "SUCCESS" ? volumeName : volumeWord;
    return "MOUNT " + library + " " + volume + " COMPLETE ON " + device + ", RESULT=" + result;
}

void MountCommand::fail(KOB& kob, const std::string& result)
{
    // Callers go on as if this line ends the command: they have no return after fail, so it must
    // not come back.
    CommandHelpers::replyAndStop(kob, reply("/dev/null", result));
}

// The counters belong to execute and live across calls: i counts waits for a free cartridge, up to
// numRetries, and j counts lost allocation races, up to MAX_RACES. It returns with volumeName
// allocated on cartridge, or does not return at all.
void MountCommand::findAndAllocate(KOB& kob, int& i, int& j, bool onlineFirst)
{
    ServerExchange& x = kob.exchange();
    const KobOptions& o = kob.options();
    for (;;) {
        logMessage("Scratch mount %d,%d:Trying to find a cartridge", i, j);
        int rc = process(kob, allocationQuery(kob, onlineFirst));
        if (rc < 0) {
            fail(kob, mapped(rc, "VOLUME_UNAVAILABLE"));
        }
        // Strings 0 and 1 follow the order of the query's report list, the PCL and then the type
        // name. A PCL shorter than 6 characters is treated as no cartridge, since a volume name
        // takes at least 6.
        const char* pcl = x.responseString(0);
        const char* type = x.responseString(1);
        if (pcl == nullptr || type == nullptr || std::string(pcl).size() < 6 || *type == '\0') {
            if (i < o.numRetries) {
                ++i;
                logMessage("sleeping %d seconds because no cartridge is available", o.retrySleepTime);
                x.retrySleep(0);
                continue;
            }
            x.zuldMessage("VRZ4110E", SEVERITY_ERROR, std::nullopt, {});
            fail(kob, "VOLUME_UNAVAILABLE");
        }
        cartridge = cut(pcl, 63);
        cartridgeType = cut(type, 63);
        logMessage("Found:%s type:%s", cartridge.c_str(), cartridgeType.c_str());
        volumeName = buildVolumeName(cartridge, o.labelChars);
        rc = process(kob, formatRequest("allocate task[\"%s\"] volname[\"%s\"] cartridge[\"%s\"];",
                                        {x.makeTaskId(), volumeName, cartridge}));
        if (rc == ZULD_OK) {
            // The KOB is told at once, so that it knows of the allocation while the mount is still
            // pending; execute or mounted clears it again.
            kob.setAllocatedVolume(volumeName);
            logMessage("Volume %s allocated on cartridge %s", volumeName.c_str(), cartridge.c_str());
            return;
        }
        std::string error = errorText(kob);
        if (!error.empty()) {
            logMessage("Got alloc error response %s.\n", error.c_str());
        }
        // These two codes are taken as a lost race: the cartridge query is run again after a
        // pause, as another cartridge may still be free. A time-out is not repeated, whatever the
        // error text holds.
        bool race = error.find("VRZ1210E") != std::string::npos || error.find("VRZ1205E") != std::string::npos;
        if (rc != ZULD_ERR_TIMEOUT && race && j < MAX_RACES) {
            // The random pause keeps agents that collided from colliding again in step. For a
            // random number of 70 it is 70 % 32 + 1 = 7 seconds.
            int backOff = kob.platform().random.next() % 32 + 1;
            ++j;
            logMessage("sleeping %d seconds", backOff);
            x.retrySleep(backOff);
            // A lost race shows that cartridges were there, so the waits for a free one start
            // over. The race count goes on, which keeps the loop finite.
            i = 0;
            continue;
        }
        x.zuldMessage("VRZ4111E", SEVERITY_ERROR, std::nullopt, {});
        fail(kob, mapped(rc, "VOLUME_UNAVAILABLE"));
    }
}

void MountCommand::lookUpPrivate(KOB& kob)
{
    ServerExchange& x = kob.exchange();
    volumeName = volumeWord;
    int rc = process(kob, formatRequest("show task[\"%s\"] report[Volume.\"VolumeName\" Cartridge.\"LibraryName\"] "
                                        "match[streq(Volume.\"VolumeName\" \"%s\")];",
                                        {x.makeTaskId(), volumeName}));
    if (rc < 0 || !present(x.responseString(0))) {
        x.zuldMessage("VRZ4105E", SEVERITY_ERROR, std::nullopt, {volumeName});
        // A lookup that was answered but named no volume passes 0, so the reply is VOLUME_UNKNOWN;
        // a negative result may instead become INTERNAL_ERROR or TIMED_OUT.
        fail(kob, mapped(rc < 0 ? rc : 0, "VOLUME_UNKNOWN"));
    }
    const char* lib = x.responseString(1);
    if (present(lib)) {
        logMessage("Volume %s found in library %s", volumeName.c_str(), lib);
        return;
    }
    // The volume exists but has no library name, so it is reported as unavailable and not as
    // unknown.
    logMessage("Volume %s not located in any library", volumeName.c_str());
    x.zuldMessage("VRZ4104E", SEVERITY_ERROR, std::nullopt, {volumeName});
    fail(kob, "VOLUME_UNAVAILABLE");
}

void MountCommand::execute(KOB& kob)
{
    ServerExchange& x = kob.exchange();
    const KobOptions& o = kob.options();
    logMessage("MountCommand::execute():Start");
    // Set before the first request, so that the limit of the line covers the search and the
    // allocation as well as the mount.
    if (!timeLimit.empty()) {
        x.setTimeLimit(std::atoi(timeLimit.c_str()));
    }
    logMessage("LibraryName:%s Volume:%s", library.c_str(), volumeWord.c_str());
    logMessage("AccessMode:%s DeviceType:%s", accessMode.c_str(), deviceTypes.c_str());
    logMessage("TimeLimit:%s UserId:%s", timeLimit.c_str(), userId.c_str());
    logMessage("VolumeNumber:%s Location:%s", volumeNumber.c_str(), location.c_str());
    if (kob.getState() != KOB::INITIALIZED) {
        logMessage("MountCommand::execute():Error:KOB is in wrong state");
        fail(kob, "INTERNAL_ERROR");
    }
    // The access mode is the third word, so an empty one means that the line was too short.
    if (accessMode.empty()) {
        logMessage("MountCommand::execute():Error:the line needs library, volume and access mode");
        fail(kob, "INTERNAL_ERROR");
    }
    int i = 0;
    int j = 0;
    // Counts failed mounts that were repeated. With numRetries 2 the mount is sent at most three
    // times: after the third failure k is 2 and the loop gives up.
    int k = 0;
    bool mountFailed = false;
    if (scratch) {
        kob.platform().random.seed(static_cast<unsigned>(kob.platform().clock.nowSeconds()));
    }
    for (;;) {
        if (scratch) {
            // A repeated scratch mount allocates afresh, because the previous volume was given
            // back. After a failed mount, mountFailed makes the query prefer online libraries.
            findAndAllocate(kob, i, j, mountFailed);
        } else if (k == 0) {
            lookUpPrivate(kob);
        }
        int rc = process(kob, mountRequest(kob));
        if (rc == ZULD_OK) {
            mounted(kob);
            return;
        }
        std::string result;
        if (rc == ZULD_ERR_TIMEOUT) {
            Agent::sendQELResponse(kob, reply("/dev/null", "TIMED_OUT"));
            // What follows (giving the scratch volume back, the warning)
            // must not wait without a bound either.
            x.setTimeLimit(kob.cleanupTimeLimit);
        }
        // The type and error of the mount are taken before the deallocate request below, which is
        // an exchange of its own.
        int type = x.responseType();
        std::string error = errorText(kob);
        if (!error.empty()) {
            logMessage("Got mount error response %s.\n", error.c_str());
        }
        if (scratch) {
            if (process(kob, formatRequest("deallocate task[\"%s\"] volname[\"%s\"];", {x.makeTaskId(), volumeName})) !=
                ZULD_OK) {
                logMessage("Cleanup of scratch mount failed.\n");
            }
            // Cleared even if the deallocation failed; the next round, if there is one, records
            // its own volume.
            kob.clearAllocatedVolume();
        }
        // The TIMED_OUT reply has already gone out, so this path stops the agent directly; going
        // through fail would send a second reply.
        if (rc == ZULD_ERR_TIMEOUT) {
            x.zuldMessage("VRZ4108W", SEVERITY_WARNING, std::nullopt, {volumeName});
            kob.setTimedOutMountTask(kob.mountTaskId);
            Agent::stopAgent();
        }
        if (type == ZULDParser::CANCELLED) {
            // The cases are tried in order: a cancelled mount, VRZ1003E and a response that is no
            // error are final at once, and just the remaining errors are repeated.
            result = "CANCELLED";
        } else if (type == ZULDParser::ERROR && error.find("VRZ1003E") != std::string::npos) {
            result = "VOLUME_UNAVAILABLE";
        } else if (type != ZULDParser::ERROR) {
            result = "LIBRARY_ERROR";
        } else if (k >= o.numRetries) {
            bool unavailable = error.find("VRZ1003E") != std::string::npos ||
                               error.find("VRZ1016E") != std::string::npos ||
                               error.find("LM_E_SRCEMPTY") != std::string::npos;
            result = unavailable ? "VOLUME_UNAVAILABLE" : "LIBRARY_ERROR";
            x.zuldMessage("VRZ4112E", SEVERITY_ERROR, std::nullopt, {volumeName});
        } else {
            ++k;
            logMessage("sleeping %d seconds because mount request failed", o.retrySleepTime);
            x.retrySleep(0);
            // The new round gets its full number of waits and races; k alone limits the rounds.
            i = 0;
            j = 0;
            mountFailed = true;
            continue;
        }
        // Failures of the exchange itself override the result chosen above, as that was read from
        // a server response.
        if (rc >= ZULD_ERR_AUTH && rc <= ZULD_ERR_SYSTEM) {
            result = "INTERNAL_ERROR";
        }
        fail(kob, result);
    }
}

void MountCommand::mounted(KOB& kob)
{
    ServerExchange& x = kob.exchange();
    kob.setMountedVolume(volumeName);
    const char* handle = x.responseString(0);
    logMessage("Volume %s mounted on device %s", volumeName.c_str(), handle != nullptr ? handle : "null");
    std::string device = handle != nullptr ? handle : "/dev/null";
    // Labelling comes before the success reply, so a volume that could not be labelled is never
    // reported as mounted. It needs the handle in its original spelling, which is why the slashes
    // are changed later.
    if (scratch && kob.options().autoLabel) {
        logMessage("Labeling scratch volume %s mounted on device %s", volumeName.c_str(), device.c_str());
        if (!WriteLabel(kob.platform().tape, device, volumeName, kob.platform().clock.nowMillis())) {
            logMessage("Writing QEL label failed.\n");
            x.zuldMessage("VRZ4107E", SEVERITY_ERROR, std::nullopt, {cartridge, device});
            // The undo runs in reverse order, unmount and then deallocate. Errors here are just
            // logged; the command fails either way.
            if (process(kob, formatRequest("unmount task[\"%s\"] volname[\"%s\"];", {x.makeTaskId(), volumeName})) !=
                ZULD_OK) {
                logMessage("Error unmounting scratch cartridge.\n");
            }
            if (process(kob, formatRequest("deallocate task[\"%s\"] volname[\"%s\"];", {x.makeTaskId(), volumeName})) !=
                ZULD_OK) {
                logMessage("Error deallocating cartridge.\n");
            }
            fail(kob, "VOLUME_UNAVAILABLE");
        }
    }
    device = cut(device, 510);
    // The reply carries the device with backslashes: //./Tape0 becomes \\.\Tape0.
    for (char& c : device) {
        if (c == '/') {
            c = '\\';
        }
    }
    std::string text = reply(device, "SUCCESS");
    // The volume now counts as mounted and no longer as merely allocated.
    kob.clearAllocatedVolume();
    x.setTimeLimit(0);
    if (Agent::sendQELResponse(kob, text) < 0) {
        logMessage("Error sending success message to QEL. Errorcode %d.\n", -1);
        Agent::stopAgent();
    }
}
