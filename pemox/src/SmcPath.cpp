// The SCSI medium-changer path: every call is carried out at once in the
// caller's process on the changer's special file.
#include "SmcOperations.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>

namespace liborv {

namespace {

// Copied without its terminating NUL, which is why the identifier field is zeroed first.
constexpr char LIBRARY_IDENTIFIER[] = "libsmc";

// Release and reserve echo the library sequence number and the token.
void echoReservation(const SmcContext& changer, CategoryReserveArg* reserve)
{
    // The sequence number takes the first 3 bytes of the list and the token follows from byte 3.
    set_lib_seqno(changer.inquiry, reserve->reserveList);
    std::memcpy(reserve->reserveList + 3, reserve->token, sizeof reserve->token);
}

// Works for record types with a cc member; the caller sees the reason in cc and EIO as the error.
template <typename Record>
int offline(Record* record)
{
    record->cc = CC_LIBRARY_OFFLINE;
    return EIO;
}

// The code alone decides which type record is cast to, so the caller must pass the record that
// belongs to it. When answered is false the inquiry data are not valid, and the branches that use
// them here are not taken.
int serve(const SmcContext& changer, bool answered, unsigned code, void* record)
{
    switch (code) {
    case MTIOCLM:
        return answered ? smc_mount(changer, static_cast<MountArg*>(record)) : offline(static_cast<MountArg*>(record));
    case MTIOCLDM:
        return answered ? smc_demount(changer, static_cast<DemountArg*>(record))
                        : offline(static_cast<DemountArg*>(record));
    case MTIOCLSVC:
        return answered ? smc_change_cat(changer, static_cast<SetVolumeCatArg*>(record))
                        : offline(static_cast<SetVolumeCatArg*>(record));
    case MTIOCLA:
        return answered ? smc_audit(changer, static_cast<AuditArg*>(record)) : offline(static_cast<AuditArg*>(record));
    case MTIOCLQ:
        return answered ? smc_query(changer, static_cast<QueryArg*>(record)) : offline(static_cast<QueryArg*>(record));
    case MTIOCLRC:
    case MTIOCLRSC: {
        CategoryReserveArg* reserve = static_cast<CategoryReserveArg*>(record);
        if (!answered) {
            return offline(reserve);
        }
        // Nothing is reserved or released on the changer; success is reported with the echoed
        // values.
        reserve->cc = CC_COMPLETE;
        echoReservation(changer, reserve);
        return 0;
    }
    case MTIOCLSDC: {
        SetDeviceCatArg* set = static_cast<SetDeviceCatArg*>(record);
        if (!answered) {
            return offline(set);
        }
        // A device category cannot be set on this path, so an answering changer gets this cc
        // without a further driver request.
        set->cc = CC_COMPLETE_CATEGORY_NOT_CHANGED;
        return EIO;
    }
    case MTIOCLC:
        // Cancel, like the two cases after it, has no counterpart on the changer and is reported
        // complete as long as the changer answers.
        return answered ? (static_cast<CancelArg*>(record)->cc = CC_COMPLETE, 0)
                        : offline(static_cast<CancelArg*>(record));
    case MTIOCLSCA:
        return answered ? (static_cast<SetCatAttrArg*>(record)->cc = CC_COMPLETE, 0)
                        : offline(static_cast<SetCatAttrArg*>(record));
    case MTIOCLQMID:
        return answered ? (static_cast<QueryMessageArg*>(record)->cc = CC_COMPLETE, 0)
                        : offline(static_cast<QueryMessageArg*>(record));
    case MTIOCLADDR: {
        AddrListArg* list = static_cast<AddrListArg*>(record);
        std::memset(list->identifier, 0, sizeof list->identifier);
        std::memcpy(list->identifier, LIBRARY_IDENTIFIER, sizeof LIBRARY_IDENTIFIER - 1);
        // Unlike the requests above, this one succeeds for a silent changer: the primary address
        // is shown as configured rather than in use.
        if (!answered) {
            list->primaryState = ORV_ADDRESS_CONFIGURED;
            return 0;
        }
        return smc_addrlist(changer, list);
    }
    case MTIOCLDEVINFO:
        // The device information and device list requests do not look at answered; a changer that
        // fails shows up through the driver error they return.
        return smc_devinfo(changer, static_cast<DevInfoArg*>(record));
    case MTIOCLDEVLIST:
        return smc_devlist(changer, static_cast<DevListArg*>(record));
    default:
        return EINVAL;
    }
}

} // namespace

int ioctl_smc(DeviceIo& io, int fd, unsigned code, void* record)
{
    if (record == nullptr) {
        errno = EFAULT;
        return -1;
    }
    SmcContext changer{SmcDriver(io, fd), {}};
    // Each request starts with an inquiry, which both tells whether the changer answers and
    // supplies the data for the sequence number and library name. Its failure does not end the
    // call, because serve decides per request what a silent changer means.
    const bool answered = changer.driver.inquiry(&changer.inquiry) == 0;
    int result = 0;
    try {
        result = serve(changer, answered, code, record);
    } catch (const std::bad_alloc&) {
        // The inventory arrays may be too large to allocate; this turns the exception into an
        // errno value for callers that expect -1.
        result = ENOMEM;
    }
    if (result != 0) {
        errno = result;
        return -1;
    }
    return 0;
}

int open_smc(DeviceIo& io, const char* path)
{
    // The result is passed on as the DeviceIo object gives it; errno is not set here.
    return io.open(path, O_RDWR);
}

int close_smc(DeviceIo& io, int fd)
{
    return io.close(fd);
}

} // namespace liborv
