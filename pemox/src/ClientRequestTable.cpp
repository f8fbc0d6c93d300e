/*
 * Answers lookups over one constant table of client requests, by the op in a socket header or by
 * the client library's request code, and gives out the table itself. Both searches walk the rows
 * in order and return a pointer into the table, which lives as long as the process, so callers
 * keep it without owning it. A request code is never stored: it is computed from a row's length
 * and number at each comparison, so the two cannot drift apart.
 */
#include "ClientRequestTable.h"

#include "orvatl.h"

namespace {

// Each row gives op, kind, record length, offset of the completion code and client number. Lengths
// and offsets come from the record structs, so a changed struct changes its row too. The rows with
// bare numbers still matter: a listed obsolete op is answered with 0, while an op without a row is
// refused with EINVAL.
constexpr ClientRequest TABLE[] = {
    {LM_LIBRARYOPEN, RequestKind::Open, 0, NO_CC, 0},
    {LM_LIBRARY_ZMF_OPEN, RequestKind::Open, 0, NO_CC, 0},
    {LM_LIBRARY_ZMF_VORNE_OPEN, RequestKind::Open, 0, NO_CC, 0},
    {LM_LIBRARY_ZMF_SCSI_OPEN, RequestKind::Open, 0, NO_CC, 0},
    {LM_LIBRARYCLOSE, RequestKind::Close, 0, NO_CC, 0},
    {LM_LIBRARYEVENTWAIT, RequestKind::EventWait, sizeof(mtlewarg), offsetof(mtlewarg, cc), 0x3A},
    {ORV_OP_MOUNT, RequestKind::Asynchronous, sizeof(MountArg), offsetof(MountArg, cc), 0x31},
    {ORV_OP_DEMOUNT, RequestKind::Asynchronous, sizeof(DemountArg), offsetof(DemountArg, cc), 0x32},
    {ORV_OP_SET_VOLUME_CAT, RequestKind::Asynchronous, sizeof(SetVolumeCatArg), offsetof(SetVolumeCatArg, cc), 0x34},
    {ORV_OP_LSVA, RequestKind::Asynchronous, sizeof(LsvaArg), offsetof(LsvaArg, cc), 0},
    {ORV_OP_CANCEL, RequestKind::Asynchronous, sizeof(CancelArg), offsetof(CancelArg, cc), 0x33},
    {ORV_OP_AUDIT, RequestKind::Asynchronous, sizeof(AuditArg), offsetof(AuditArg, cc), 0x36},
    {ORV_OP_SET_DEVICE_CAT, RequestKind::Asynchronous, sizeof(SetDeviceCatArg), offsetof(SetDeviceCatArg, cc), 0x39},
    {ORV_OP_RELEASE_CAT, RequestKind::Asynchronous, sizeof(CategoryReserveArg), offsetof(CategoryReserveArg, cc), 0x40},
    {ORV_OP_RESERVE_CAT, RequestKind::Asynchronous, sizeof(CategoryReserveArg), offsetof(CategoryReserveArg, cc), 0x41},
    {ORV_OP_SET_CAT_ATTR, RequestKind::Asynchronous, sizeof(SetCatAttrArg), offsetof(SetCatAttrArg, cc), 0x42},
    {ORV_OP_LAVI, RequestKind::Asynchronous, sizeof(LaviArg), offsetof(LaviArg, cc), 0},
    {ORV_OP_QUERY, RequestKind::Asynchronous, sizeof(QueryArg), offsetof(QueryArg, cc), 0x37},
    {ORV_OP_QUERY_MESSAGE, RequestKind::Asynchronous, sizeof(QueryMessageArg), offsetof(QueryMessageArg, cc), 0x38},
    {35, RequestKind::Obsolete, 0, NO_CC, 0},
    {36, RequestKind::Obsolete, 0, NO_CC, 0},
    {39, RequestKind::Obsolete, 0, NO_CC, 0},
    {40, RequestKind::Obsolete, 0, NO_CC, 0},
    {41, RequestKind::Obsolete, 0, NO_CC, 0},
    {ORV_OP_DEVINFO64, RequestKind::Synchronous, sizeof(DevInfo64Arg), NO_CC, 0},
    {ORV_OP_DEVINFO512, RequestKind::Synchronous, sizeof(DevInfo512Arg), NO_CC, 0},
    {ORV_OP_DEVLIST512, RequestKind::Synchronous, sizeof(DevList512Arg), NO_CC, 0},
    {ORV_OP_ADDRLIST_OLD, RequestKind::Synchronous, sizeof(AddrListOldArg), NO_CC, 0},
    {ORV_OP_DEVINFO, RequestKind::Synchronous, sizeof(DevInfoArg), NO_CC, 0x48},
    {ORV_OP_DEVLIST, RequestKind::Synchronous, sizeof(DevListArg), NO_CC, 0x49},
    {ORV_OP_ADDRLIST, RequestKind::Synchronous, sizeof(AddrListArg), NO_CC, 0x50},
    {ORV_OP_PASSTHRU, RequestKind::Asynchronous, sizeof(PassthruArg), offsetof(PassthruArg, cc), 0},
    {ORV_OP_BCMD, RequestKind::Asynchronous, sizeof(BcmdArg), offsetof(BcmdArg, cc), 0},
    {ORV_OP_BINTR, RequestKind::Asynchronous, sizeof(BintrArg), offsetof(BintrArg, cc), 0},
    {ORV_OP_BLOG, RequestKind::Asynchronous, sizeof(BlogArg), offsetof(BlogArg, cc), 0},
    {ORV_OP_BDONE, RequestKind::Asynchronous, sizeof(BcmdArg), offsetof(BcmdArg, cc), 0},
    {ORV_OP_BRESPONSE, RequestKind::Asynchronous, sizeof(BcmdArg), offsetof(BcmdArg, cc), 0},
    {ORV_OP_BCMD_AA, RequestKind::Asynchronous, sizeof(BcmdAaArg), offsetof(BcmdAaArg, cc), 0},
    {ORV_OP_BCMD_AC, RequestKind::Asynchronous, sizeof(BcmdAcArg), offsetof(BcmdAcArg, cc), 0},
    {ORV_OP_BCMD_AE, RequestKind::Asynchronous, sizeof(BcmdAeArg), offsetof(BcmdAeArg, cc), 0},
};

} // namespace

const ClientRequest* FindRequestByOp(unsigned op)
{
    // The op is compared at full width, so 291 (256 + 35) finds nothing rather than the row of 35.
    for (const ClientRequest& request : TABLE) {
        if (request.op == op) {
            return &request;
        }
    }
    return nullptr;
}

unsigned RequestCode(const ClientRequest& request)
{
    // Meaningful only for a row whose clientNumber is not 0.
    return ORVATL_REQUEST_CODE(request.recordLength, request.clientNumber);
}

const ClientRequest* FindRequestByCode(unsigned code)
{
    for (const ClientRequest& request : TABLE) {
        // Rows without a client number are skipped first, so a code built from a length and number
        // 0 cannot match them.
        if (request.clientNumber != 0 && RequestCode(request) == code) {
            return &request;
        }
    }
    return nullptr;
}

const ClientRequest* RequestTable(std::size_t* count)
{
    *count = sizeof TABLE / sizeof TABLE[0];
    // This is the table itself, not a copy; count must point to writable storage.
    return TABLE;
}
