// The library requests served from a SCSI medium changer: each operation
// fills the caller's record (the daemon's records and reply positions) and
// returns 0 or an errno-style value; 5 (EIO) follows a failure cc.
#pragma once

#include "SmcDriver.h"
#include "orvatl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace liborv {

// The open changer and the inquiry data of the request being served.
struct SmcContext {
    SmcDriver driver;
    smc_inquiry_data inquiry;
};

// Values derived from a drive's device identifier.
std::string deviceType(const DriveEntry& drive);   // 6 characters, or empty
std::string deviceModel(const DriveEntry& drive);  // 3 characters, or empty
std::string deviceSerial(const DriveEntry& drive); // 8 characters, or empty
// Each drive's device number, in the drives' order: drives whose identifier
// carries one get it; of those too short to carry one, the first gets 0
// and every further one a number of its own above any carried number.
std::vector<std::uint32_t> deviceNumbers(const std::vector<DriveEntry>& drives);
constexpr std::uint32_t SHORT_ID_NUMBER_BASE = 0x100000;

void set_lib_seqno(const smc_inquiry_data& inquiry, std::uint8_t* seqno);
// A 6-character volser given by a caller that is not blank or empty.
bool volserGiven(const char* volser);
// A volume identifier whose volser is the caller's (6 characters, blank after a NUL).
bool sameVolser(const char* volume, const char* volser);

int find_device(const SmcDriver& driver, std::uint32_t deviceNumber, DriveEntry* drive);
int find_volser(const SmcDriver& driver, const char* volser, ElementEntry* element);
int get_empty_slot(const SmcDriver& driver, std::uint16_t* address);
int get_empty_ie(const SmcDriver& driver, std::uint16_t* address);
int get_drive_status(const SmcDriver& driver, std::uint16_t address, ElementEntry* drive);
int get_media_count(const SmcDriver& driver, unsigned* occupied, unsigned* withVolser);
int get_ie_media(const SmcDriver& driver, unsigned* occupied);
int get_drive_media(const SmcDriver& driver, unsigned* occupied);

int smc_mount(const SmcContext& changer, MountArg* mount);
int smc_demount(const SmcContext& changer, DemountArg* demount);
int smc_change_cat(const SmcContext& changer, SetVolumeCatArg* change);
int smc_audit(const SmcContext& changer, AuditArg* audit);
int smc_devinfo(const SmcContext& changer, DevInfoArg* info);
int smc_devlist(const SmcContext& changer, DevListArg* list);
int smc_addrlist(const SmcContext& changer, AddrListArg* list);
int smc_query(const SmcContext& changer, QueryArg* query);

// The request of `code` on an open changer: 0, or -1 with errno.
int ioctl_smc(DeviceIo& io, int fd, unsigned code, void* record);
int open_smc(DeviceIo& io, const char* path);
int close_smc(DeviceIo& io, int fd);

} // namespace liborv
