// One client connection at a time through the daemon's reception: opens,
// closes, refusals, the check-build-queue pattern, synchronous answers and
// passthru framing.
#include "ClientFixture.h"
#include "LibraryMessageDispatch.h"
#include "OpenInstances.h"
#include "UserCommands.h"

namespace {

// Adds the two sides of an exchange to the fixture: mount puts a client request in, and frame with
// putId make the library's message that answers it. Tests take the request's id from link.queued,
// write it into a frame and pass that to ParseLibraryMessage, then read the answer at the client's
// end.
class ClientRequestsTest : public ClientFixture {
protected:
    // Sends a mount and returns the client's end; the record as answered
    // (when the daemon answered at once) goes to *answered.
    int mount(int ld, std::uint32_t device, std::uint32_t waitFlag, MountArg* answered = nullptr)
    {
        MountArg record{};
        record.deviceNumber = device;
        record.waitFlag = waitFlag;
        std::memcpy(record.volser, "VOL001", 6);
        const int fd = send(header(ORV_OP_MOUNT, ld), &record, sizeof record);
        // The header reply comes first and says just that the request was taken in; 0 here does
        // not mean that the mount worked. The outcome is in the cc of the record that follows, at
        // once or after a library message.
        EXPECT_EQ(readReply(fd), 0);
        if (answered != nullptr) {
            EXPECT_TRUE(readAll(fd, answered, sizeof *answered));
        }
        return fd;
    }

    // An LmFrame of a library message: count, header, type, id at 16.
    static std::vector<std::uint8_t> frame(std::uint8_t type, std::size_t length)
    {
        std::vector<std::uint8_t> bytes(length, 0);
        // The count is big-endian and leaves out its own two bytes. A frame of 48 bytes holds 46,
        // as 00 2E; one of 1100 holds 1098, as 04 4A.
        bytes[0] = static_cast<std::uint8_t>((length - 2) >> 8);
        bytes[1] = static_cast<std::uint8_t>((length - 2) & 0xFF);
        bytes[2] = 0xFE;
        bytes[14] = type;
        return bytes;
    }

    // Writes id with its highest byte first: 0x1234 becomes 00 00 12 34. The place of the answered
    // request's id differs by message type, so the caller gives it: 20 in an initial response
    // (0x41), 40 in a completion (0x20, 0x23).
    static void putId(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t id)
    {
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<std::uint8_t>(id >> (24 - 8 * i));
        }
    }
};

TEST_F(ClientRequestsTest, OpensGiveDistinctDescriptorsAndMatchNamesWithoutCase)
{
    const int first = open("LIB1");
    const int second = open("lib1");
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
    EXPECT_NE(first, second);
    // Both opens count although they name the same library, since each has its own descriptor.
    EXPECT_EQ(state.openCount, 2);
}

TEST_F(ClientRequestsTest, TraceLinesNameTheClientByItsCredentialsNotItsHeader)
{
    open(); // the header says pid 0x1234
    // Both ends of the socket pair belong to this process, so the peer credentials give getpid().
    // The trace has to show that pid and not the one the header claims.
    char expected[64];
    std::snprintf(expected, sizeof expected, "[%04X] LM_LIBRARYOPEN function, LD(1), count 1",
                  static_cast<unsigned>(getpid()));
    EXPECT_NE(trace("qotrd").find(expected), std::string::npos) << trace("qotrd");
}

TEST_F(ClientRequestsTest, UnknownLibraryIsRefusedWithMinusOne)
{
    EXPECT_EQ(open("NOLIB"), -1);
    EXPECT_EQ(state.openCount, 0);
    EXPECT_NE(trace("qotrd").find("LM_LIBRARYOPEN function, unable to find library NOLIB"), std::string::npos);
}

// For this op the header's descriptor field carries the ZMF number. Zero is refused like an
// unknown library, with -1, and 2 is kept in the open instance, where the device list later
// filters by it.
TEST_F(ClientRequestsTest, ZmfScsiOpenNeedsItsNumber)
{
    EXPECT_EQ(readReply(send(header(LM_LIBRARY_ZMF_SCSI_OPEN, 0, "LIB1"))), -1);
    const int ld = readReply(send(header(LM_LIBRARY_ZMF_SCSI_OPEN, 2, "LIB1")));
    ASSERT_GT(ld, 0);
    EXPECT_EQ(FindOpenInstance(state, ld)->zmfNumber, 2u);
}

TEST_F(ClientRequestsTest, ZmfOpensAreTracedForTheZmfTargetToo)
{
    const int ld = readReply(send(header(LM_LIBRARY_ZMF_OPEN, 0, "LIB1")));
    ASSERT_GT(ld, 0);
    EXPECT_TRUE(FindOpenInstance(state, ld)->zmfOpen);
    EXPECT_NE(trace("zmf").find("LM_LIBRARY_ZMF_OPEN function, LD(1), count 1"), std::string::npos) << trace("zmf");
    // The close request is an ordinary one and names just the descriptor, so its line can reach
    // the zmf trace only through what the open instance remembers.
    EXPECT_EQ(readReply(send(header(LM_LIBRARYCLOSE, ld))), 0);
    EXPECT_NE(trace("zmf").find("LM_LIBRARYCLOSE function, LD(1)"), std::string::npos) << trace("zmf");
}

TEST_F(ClientRequestsTest, DescriptorsWrapToOneSkippingThoseInUse)
{
    ASSERT_EQ(open(), 1);
    // LD_MASK is still a valid descriptor, so the next open gets it. The one after that wraps to
    // 1, finds it held by the first open and moves on to 2. Descriptor 0 is not handed out.
    state.lastLd = LD_MASK - 1;
    EXPECT_EQ(open(), static_cast<int>(LD_MASK));
    EXPECT_EQ(open(), 2);
}

// A row is sent as a header without a record. knownLd picks the descriptor of a real open or one
// 100 above it, which no open has returned. reply is the raw header reply: positive error numbers
// here, unlike the -1 of a refused open.
struct RefusalCase {
    const char* label;
    std::uint8_t op;
    bool knownLd;
    HeaderReply reply;
};

class ClientRefusalTest : public ClientRequestsTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ClientRefusalTest, HeaderIsAnsweredAndTheConnectionClosed)
{
    const int ld = open();
    const RefusalCase& row = GetParam();
    const int fd = send(header(row.op, row.knownLd ? ld : ld + 100));
    EXPECT_EQ(readReply(fd), row.reply);
    EXPECT_TRUE(closed(fd));
    // A refusal must leave nothing behind in the library's list, or a later close would try to
    // answer a connection that is already closed.
    EXPECT_EQ(library->userCommands, nullptr);
}

// The two obsolete ops are answered with 0, as if they had worked, yet they queue nothing and wait
// for no record. Op 99 with the same valid descriptor is an error, so the daemon has to tell the
// obsolete ops from unknown ones.
INSTANTIATE_TEST_SUITE_P(Refusals, ClientRefusalTest,
                         ::testing::Values(RefusalCase{"UnknownDescriptor", ORV_OP_MOUNT, false, 19},
                                           RefusalCase{"CloseOfUnknownDescriptor", LM_LIBRARYCLOSE, false, 19},
                                           RefusalCase{"UnknownOp", 99, true, 22},
                                           RefusalCase{"ObsoleteOp35", 35, true, 0},
                                           RefusalCase{"ObsoleteOp41", 41, true, 0},
                                           RefusalCase{"Close", LM_LIBRARYCLOSE, true, 0}),
                         [](const auto& info) { return std::string(info.param.label); });

// online and device describe the situation; cc is the code expected in the returned record, not in
// the header reply.
struct CcCase {
    const char* label;
    bool online;
    std::uint32_t device;
    std::uint32_t cc;
};

class MountAnsweredAtOnceTest : public ClientRequestsTest, public ::testing::WithParamInterface<CcCase> {};

// A mount that fails a check still gets header reply 0, and then its record with cc filled in. The
// connection closes after that, and neither the link nor the library's list has seen the request.
TEST_P(MountAnsweredAtOnceTest, RecordComesBackWithItsCode)
{
    addDevice(0x10, 1, 0);
    library->online = GetParam().online;
    const int ld = open();
    MountArg answered{};
    const int fd = mount(ld, GetParam().device, 0, &answered);
    EXPECT_EQ(answered.cc, GetParam().cc);
    EXPECT_TRUE(closed(fd));
    EXPECT_TRUE(link.queued.empty());
    EXPECT_EQ(library->userCommands, nullptr);
}

// The first row breaks both rules at once: the library is offline and device 0x99 is not in it.
// The offline code can come back only if that check runs before the device lookup. The second row
// has the same device with the library online.
INSTANTIATE_TEST_SUITE_P(Checks, MountAnsweredAtOnceTest,
                         ::testing::Values(CcCase{"OfflineIsCheckedFirst", false, 0x99, CC_LIBRARY_OFFLINE},
                                           CcCase{"UnknownDevice", true, 0x99, CC_DEVICE_NOT_IN_LIBRARY}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ClientRequestsTest, QueueFailureIsIoFailed)
{
    addDevice(0x10, 1, 0);
    // The request passes its checks and is built, then Queue returns this error. The client gets
    // CC_IO_FAILED in its record and not the error number itself.
    link.queueError = ECONNREFUSED;
    MountArg answered{};
    mount(open(), 0x10, 0, &answered);
    EXPECT_EQ(answered.cc, static_cast<std::uint32_t>(CC_IO_FAILED));
    EXPECT_NE(trace().find("Mount6261 failed: "), std::string::npos);
}

TEST_F(ClientRequestsTest, WithoutALinkARequestIsIoFailed)
{
    addDevice(0x10, 1, 0);
    // The request is valid and the library online, so the null link is the one thing that can stop
    // it. The daemon has to answer the client rather than call through the pointer.
    state.requestLink = nullptr;
    MountArg answered{};
    mount(open(), 0x10, 0, &answered);
    EXPECT_EQ(answered.cc, static_cast<std::uint32_t>(CC_IO_FAILED));
}

// Offsets instead of fields let one test body serve records of different types: value is written
// at valueAt, and the answered code is read at ccAt.
struct ParameterCase {
    const char* label;
    std::uint8_t op;
    std::size_t length;
    std::size_t valueAt;
    std::uint32_t value;
    std::size_t ccAt;
    std::uint32_t cc;
};

class ParameterCheckTest : public ClientRequestsTest, public ::testing::WithParamInterface<ParameterCase> {};

TEST_P(ParameterCheckTest, BadParameterIsAnsweredAtOnce)
{
    addDevice(0x10, 1, 0);
    const ParameterCase& row = GetParam();
    std::vector<std::uint8_t> record(row.length, 0);
    // Everything but this value stays 0, so fields that a row does not set, such as a device
    // number, are sent as 0.
    std::memcpy(record.data() + row.valueAt, &row.value, sizeof row.value);
    const int fd = send(header(row.op, open()), record.data(), record.size());
    ASSERT_EQ(readReply(fd), 0);
    // The answer is the whole record again, at the same size, so it can be read over the request.
    ASSERT_TRUE(readAll(fd, record.data(), record.size()));
    std::uint32_t cc = 0;
    std::memcpy(&cc, record.data() + row.ccAt, sizeof cc);
    EXPECT_EQ(cc, row.cc);
    EXPECT_TRUE(link.queued.empty());
}

// 0 and 11 lie outside the accepted query subcommands. Subcommand 6 is accepted as such, but it
// needs a device: the record's device number is 0 and the library holds just 0x10, so the answer
// is CC_DEVICE_NOT_IN_LIBRARY. A change in the order of these checks would show here.
INSTANTIATE_TEST_SUITE_P(
    Parameters, ParameterCheckTest,
    ::testing::Values(ParameterCase{"QuerySubcommand11", ORV_OP_QUERY, sizeof(QueryArg), offsetof(QueryArg, subcommand),
                                    11, offsetof(QueryArg, cc), CC_INVALID_SUBCOMMAND},
                      ParameterCase{"QuerySubcommand0", ORV_OP_QUERY, sizeof(QueryArg), offsetof(QueryArg, subcommand),
                                    0, offsetof(QueryArg, cc), CC_INVALID_SUBCOMMAND},
                      ParameterCase{"CancelType1", ORV_OP_CANCEL, sizeof(CancelArg), offsetof(CancelArg, cancelType), 1,
                                    offsetof(CancelArg, cc), CC_INVALID_CANCEL_TYPE},
                      ParameterCase{"QueryDeviceDataOfUnknownDevice", ORV_OP_QUERY, sizeof(QueryArg),
                                    offsetof(QueryArg, subcommand), 6, offsetof(QueryArg, cc),
                                    CC_DEVICE_NOT_IN_LIBRARY}),
    [](const auto& info) { return std::string(info.param.label); });

// length is the size of the client's record, frameLength the size of the library frame built from
// it. The two are not tied: ten different requests share a frame of 59 bytes.
struct QueuedCase {
    const char* label;
    std::uint8_t op;
    std::size_t length;
    std::uint32_t frameLength;
};

class QueuedRequestTest : public ClientRequestsTest, public ::testing::WithParamInterface<QueuedCase> {};

// Follows a request through acceptance: header reply 0, a frame built by the daemon's own code,
// one entry in the link, and a connection left open with the command in the library's list until
// the library answers.
TEST_P(QueuedRequestTest, AcceptedRequestIsBuiltQueuedAndPending)
{
    addDevice(0x10, 1, 0);
    std::vector<std::uint8_t> record(GetParam().length, 0);
    const std::uint32_t device = 0x10;
    std::memcpy(record.data() + 8, &device, sizeof device); // deviceNumber of the records that name one
    const std::uint32_t subcommand = 2;
    // A zeroed subcommand would be refused with CC_INVALID_SUBCOMMAND before anything is queued,
    // so queries need a valid one.
    if (GetParam().op == ORV_OP_QUERY) {
        std::memcpy(record.data() + offsetof(QueryArg, subcommand), &subcommand, sizeof subcommand);
    }
    const int fd = send(header(GetParam().op, open()), record.data(), record.size());
    ASSERT_EQ(readReply(fd), 0);
    ASSERT_EQ(link.queued.size(), 1u);
    EXPECT_EQ(link.queued[0].op, GetParam().op);
    EXPECT_EQ(link.queued[0].frameLength, GetParam().frameLength);
    EXPECT_TRUE(pending(fd));
    ASSERT_NE(library->userCommands, nullptr);
    // The library has a single device, with cuid 1, so the value is the same whether the record
    // names the device or the daemon picks a default.
    EXPECT_EQ(library->userCommands->cuid, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, QueuedRequestTest,
    ::testing::Values(QueuedCase{"Mount", ORV_OP_MOUNT, sizeof(MountArg), 59},
                      QueuedCase{"Demount", ORV_OP_DEMOUNT, sizeof(DemountArg), 59},
                      QueuedCase{"SetVolumeCategory", ORV_OP_SET_VOLUME_CAT, sizeof(SetVolumeCatArg), 59},
                      QueuedCase{"Cancel", ORV_OP_CANCEL, sizeof(CancelArg), 59},
                      QueuedCase{"Audit", ORV_OP_AUDIT, sizeof(AuditArg), 59},
                      QueuedCase{"SetDeviceCategory", ORV_OP_SET_DEVICE_CAT, sizeof(SetDeviceCatArg), 59},
                      QueuedCase{"ReleaseCategory", ORV_OP_RELEASE_CAT, sizeof(CategoryReserveArg), 59},
                      QueuedCase{"ReserveCategory", ORV_OP_RESERVE_CAT, sizeof(CategoryReserveArg), 59},
                      QueuedCase{"SetCategoryAttribute", ORV_OP_SET_CAT_ATTR, sizeof(SetCatAttrArg), 59},
                      QueuedCase{"Query", ORV_OP_QUERY, sizeof(QueryArg), 59},
                      QueuedCase{"QueryMessage", ORV_OP_QUERY_MESSAGE, sizeof(QueryMessageArg), 31},
                      QueuedCase{"Lsva", ORV_OP_LSVA, sizeof(LsvaArg), 115},
                      QueuedCase{"Lavi", ORV_OP_LAVI, sizeof(LaviArg), 61},
                      QueuedCase{"Bresponse", ORV_OP_BRESPONSE, sizeof(BcmdArg), 901},
                      QueuedCase{"BcmdAa", ORV_OP_BCMD_AA, sizeof(BcmdAaArg), 101},
                      QueuedCase{"BcmdAc", ORV_OP_BCMD_AC, sizeof(BcmdAcArg), 405}),
    [](const auto& info) { return std::string(info.param.label); });

// With waitFlag 0 the client wants to know just that the library took the order. The initial
// response is then the final answer, and orderMessageId gives the client the id under which it can
// ask about the order later.
TEST_F(ClientRequestsTest, AcceptedMountWaitsAndItsInitialResponseAnswersIt)
{
    addDevice(0x10, 1, 0);
    const int fd = mount(open(), 0x10, 0);
    ASSERT_EQ(link.queued.size(), 1u);
    EXPECT_EQ(link.queued[0].frameLength, 59u);
    EXPECT_TRUE(pending(fd));
    auto initial = frame(0x41, 48);
    // Byte 20 holds the id of the request being answered; the message's own id is at 16 and stays
    // 0 here.
    putId(initial, 20, link.queued[0].hid);
    ParseLibraryMessage(state, *library, initial.data(), initial.size());
    MountArg answered{};
    ASSERT_TRUE(readAll(fd, &answered, sizeof answered));
    EXPECT_EQ(answered.cc, 0u);
    EXPECT_EQ(answered.orderMessageId, link.queued[0].hid);
    EXPECT_TRUE(closed(fd));
}

// With waitFlag 1 a good initial response changes nothing for the client, and the connection stays
// open until the completion arrives. Both messages name the request by the same id, at 20 in the
// first and at 40 in the second.
TEST_F(ClientRequestsTest, WaitingMountIsAnsweredByItsCompletionWithTheMappedCode)
{
    addDevice(0x10, 1, 0);
    const int fd = mount(open(), 0x10, 1);
    const std::uint32_t hid = link.queued.at(0).hid;
    auto initial = frame(0x41, 48);
    putId(initial, 20, hid);
    ParseLibraryMessage(state, *library, initial.data(), initial.size());
    EXPECT_TRUE(pending(fd));
    auto complete = frame(0x20, 56);
    putId(complete, 40, hid);
    // The library's own completion code. The client does not see 0x44 but the code it maps to,
    // CC_FAILED_VOLUME_MISPLACED, which the trace prints as 11.
    complete[46] = 0x44;
    ParseLibraryMessage(state, *library, complete.data(), complete.size());
    MountArg answered{};
    ASSERT_TRUE(readAll(fd, &answered, sizeof answered));
    EXPECT_EQ(answered.cc, static_cast<std::uint32_t>(CC_FAILED_VOLUME_MISPLACED));
    EXPECT_NE(trace().find("MOUNT COMPLETE, (0x20)\tcc - 11"), std::string::npos) << trace();
}

TEST_F(ClientRequestsTest, InitialResponseWithAnEraFillsTheSense)
{
    addDevice(0x10, 1, 0);
    const int fd = mount(open(), 0x10, 1);
    auto initial = frame(0x41, 48);
    putId(initial, 20, link.queued.at(0).hid);
    // A non-zero byte here marks the order as failed, so the waiting mount is answered now; no
    // completion has to follow. The record gets CC_IO_FAILED and 32 sense bytes, where this same
    // byte appears at sense[3].
    initial[36] = 0x6B;
    initial[37] = 0x01;
    ParseLibraryMessage(state, *library, initial.data(), initial.size());
    MountArg answered{};
    ASSERT_TRUE(readAll(fd, &answered, sizeof answered));
    EXPECT_EQ(answered.cc, static_cast<std::uint32_t>(CC_IO_FAILED));
    EXPECT_EQ(answered.senseLength, 32u);
    EXPECT_EQ(answered.sense[3], 0x6B);
    EXPECT_EQ(answered.sense[7], 0x23);
}

TEST_F(ClientRequestsTest, VolumeDataReplyFillsTheQueryWithItsVolserInAscii)
{
    addDevice(0x10, 1, 0);
    static QueryArg query;
    std::memset(&query, 0, sizeof query);
    query.subcommand = 1;
    std::memcpy(query.volser, "VOL001", 6);
    const int fd = send(header(ORV_OP_QUERY, open()), &query, sizeof query);
    ASSERT_EQ(readReply(fd), 0);
    auto reply = frame(0x01, 1100);
    putId(reply, 40, link.queued.at(0).hid);
    // The kind of data in the reply, passed on as dataType.
    reply[39] = 1;
    // VOL001 in EBCDIC. The client must get ASCII, so the daemon converts the field on the way: E5
    // becomes V and F0 becomes 0. Frame byte 47 lands at record byte 91.
    const std::uint8_t ebcdicVol001[] = {0xE5, 0xD6, 0xD3, 0xF0, 0xF0, 0xF1};
    std::memcpy(reply.data() + 91 - 44, ebcdicVol001, sizeof ebcdicVol001); // record offset = frame offset + 44
    ParseLibraryMessage(state, *library, reply.data(), reply.size());
    ASSERT_TRUE(readAll(fd, &query, sizeof query));
    EXPECT_EQ(query.cc, 0u);
    EXPECT_EQ(query.dataType, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&query) + 91, 6), "VOL001");
    EXPECT_NE(trace().find("Volume data (0x01)"), std::string::npos);
}

// A matching id is not enough. Message 0x06 cannot answer a mount, and filling the mount's record
// from it would mix two layouts. The reply is dropped and the mount stays listed, so that its real
// completion can still answer it.
TEST_F(ClientRequestsTest, ReplyNamingARequestOfAnotherKindIsDropped)
{
    addDevice(0x10, 1, 0);
    const int fd = mount(open(), 0x10, 1);
    auto reply = frame(0x06, 1100);
    putId(reply, 40, link.queued.at(0).hid);
    ParseLibraryMessage(state, *library, reply.data(), reply.size());
    EXPECT_TRUE(pending(fd));
    EXPECT_NE(library->userCommands, nullptr);
    EXPECT_NE(trace().find("does not answer a request of op 1: dropped"), std::string::npos) << trace();
}

TEST_F(ClientRequestsTest, MessageShorterThanItsFixedPartIsRefusedUnread)
{
    addDevice(0x10, 1, 0);
    const int fd = mount(open(), 0x10, 1);
    // The count matches these 30 bytes, so the frame is well formed; it is just too short for type
    // 0x20, which needs 56. The answered id at 40 and the code at 46 would lie past its end, so
    // the length has to be checked before either is read.
    auto complete = frame(0x20, 30);
    putId(complete, 16, 1);
    ParseLibraryMessage(state, *library, complete.data(), complete.size());
    EXPECT_TRUE(pending(fd));
    EXPECT_NE(trace().find("shorter than its 56 fixed bytes"), std::string::npos) << trace();
}

// The parameter is the request's waitFlag.
class EjectTest : public ClientRequestsTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(EjectTest, EjectWithWaitIsAnsweredByItsCompletionOnly)
{
    addDevice(0x10, 1, 0);
    SetVolumeCatArg change{};
    change.targetCategory = 0xFF10;
    change.waitFlag = GetParam();
    std::memcpy(change.volser, "VOL001", 6);
    const int fd = send(header(ORV_OP_SET_VOLUME_CAT, open()), &change, sizeof change);
    ASSERT_EQ(readReply(fd), 0);
    const std::uint32_t hid = link.queued.at(0).hid;
    auto initial = frame(0x41, 48);
    putId(initial, 20, hid);
    ParseLibraryMessage(state, *library, initial.data(), initial.size());
    // Without the wait the initial response answers the request, as it does for a mount, and the
    // test ends here: no request is left for an eject completion to find.
    if (GetParam() == 0) {
        ASSERT_TRUE(readAll(fd, &change, sizeof change));
        EXPECT_EQ(change.cc, 0u);
        EXPECT_EQ(change.orderMessageId, hid);
        return;
    }
    // The waiting request outlives the good initial response. If it were answered here, the client
    // would take the accepted order for a finished eject.
    EXPECT_TRUE(pending(fd));
    auto eject = frame(0x23, 56);
    putId(eject, 40, hid);
    // Completion code 0x04, which reaches the client as CC_DEMOUNT_BEFORE_EXECUTION.
    eject[46] = 0x04;
    ParseLibraryMessage(state, *library, eject.data(), eject.size());
    ASSERT_TRUE(readAll(fd, &change, sizeof change));
    EXPECT_EQ(change.cc, static_cast<std::uint32_t>(CC_DEMOUNT_BEFORE_EXECUTION));
}

INSTANTIATE_TEST_SUITE_P(WaitFlags, EjectTest, ::testing::Values(0u, 1u),
                         [](const auto& info) { return info.param != 0 ? "Waiting" : "NotWaiting"; });

// era matters for the attention type 0x51, where it selects the event; the other rows leave it 0.
struct EventCase {
    const char* label;
    std::uint8_t type;
    std::uint8_t era;
    int eventCode;
};

class EventCodeTest : public ClientRequestsTest, public ::testing::WithParamInterface<EventCase> {};

// No request is pending, so the message can be seen only by its effect on the trace. The frame has
// 56 bytes, and its answered id stays 0.
TEST_P(EventCodeTest, MessageBecomesTheEventOfItsCode)
{
    auto message = frame(GetParam().type, 56);
    message[36] = GetParam().era;
    ParseLibraryMessage(state, *library, message.data(), message.size());
    char expected[48];
    std::snprintf(expected, sizeof expected, "AsyncMessageTrace: event %d, type %02X", GetParam().eventCode,
                  GetParam().type);
    EXPECT_NE(trace().find(expected), std::string::npos) << trace();
}

// For 0x51 the era decides: 0x73 gives 19, while 0x90 has no entry of its own and falls back to
// 41. For the rest the type decides, but not by one sum: 0x10 gives 50 and 0x16 gives 56, yet 0x17
// gives 3244.
INSTANTIATE_TEST_SUITE_P(Events, EventCodeTest,
                         ::testing::Values(EventCase{"AttentionUnknownEra", 0x51, 0x90, 41},
                                           EventCase{"AttentionInterventionRequired", 0x51, 0x73, 19},
                                           EventCase{"CategoryStateChange", 0x10, 0, 50},
                                           EventCase{"DeviceCategoryChange", 0x16, 0, 56},
                                           EventCase{"OperationComplete", 0x17, 0, 3244},
                                           EventCase{"DemountComplete", 0x21, 0, 61},
                                           EventCase{"EjectComplete", 0x23, 0, 63}),
                         [](const auto& info) { return std::string(info.param.label); });

// A status reply is matched by the id that the client asked about, 0x1234, and not by the hid
// given to the query itself. That is why the test writes queryId at 24 and does not use
// link.queued[0].hid.
TEST_F(ClientRequestsTest, StatusReplyAnswersTheMessageIdQuery)
{
    addDevice(0x10, 1, 0);
    QueryMessageArg query{};
    query.queryId = 0x1234;
    const int fd = send(header(ORV_OP_QUERY_MESSAGE, open()), &query, sizeof query);
    ASSERT_EQ(readReply(fd), 0);
    ASSERT_EQ(link.queued.size(), 1u);
    EXPECT_EQ(link.queued[0].frameLength, 31u);
    auto status = frame(0x48, 46);
    putId(status, 24, 0x1234);
    status[22] = 1;
    // The status is itself a message type and is mapped like an event: 0x20 comes back as 60. The
    // code at 30 goes through the same mapping as a mount completion, so 0x44 is again
    // CC_FAILED_VOLUME_MISPLACED.
    status[23] = 0x20;
    status[30] = 0x44;
    ParseLibraryMessage(state, *library, status.data(), status.size());
    ASSERT_TRUE(readAll(fd, &query, sizeof query));
    EXPECT_EQ(query.cc, 0u);
    EXPECT_EQ(query.statusKind, 1);
    EXPECT_EQ(query.status, 60);
    EXPECT_EQ(query.completion, CC_FAILED_VOLUME_MISPLACED);
}

// Both the query's id and the reply's id are 0, so a bare comparison would match them. Zero has to
// count as no id, or a reply that names nothing would answer a query that asked about nothing.
TEST_F(ClientRequestsTest, StatusReplyForIdZeroMatchesNoQuery)
{
    addDevice(0x10, 1, 0);
    QueryMessageArg query{};
    const int fd = send(header(ORV_OP_QUERY_MESSAGE, open()), &query, sizeof query);
    ASSERT_EQ(readReply(fd), 0);
    auto status = frame(0x48, 46);
    ParseLibraryMessage(state, *library, status.data(), status.size());
    EXPECT_TRUE(pending(fd));
}

// The two mounts belong to the open being closed and would otherwise wait for an open instance
// that is gone. Each gets its record back with CC_INTERNAL_ERROR; afterwards the library's list is
// empty and the descriptor is no longer found.
TEST_F(ClientRequestsTest, CloseAnswersEveryPendingRequestWith43BeforeItsOwnReply)
{
    addDevice(0x10, 1, 0);
    const int ld = open();
    const int first = mount(ld, 0x10, 1);
    const int second = mount(ld, 0x10, 1);
    const int close = send(header(LM_LIBRARYCLOSE, ld));
    for (int fd : {first, second}) {
        MountArg answered{};
        ASSERT_TRUE(readAll(fd, &answered, sizeof answered));
        EXPECT_EQ(answered.cc, static_cast<std::uint32_t>(CC_INTERNAL_ERROR));
    }
    EXPECT_EQ(readReply(close), 0);
    EXPECT_EQ(library->userCommands, nullptr);
    EXPECT_EQ(FindOpenInstance(state, ld), nullptr);
}

TEST_F(ClientRequestsTest, ClientStallingMidRecordIsDroppedAlone)
{
    const int ld = open();
    MountArg record{};
    // The socket pair is made by hand because send writes whole records, and this client has to
    // stop after 10 bytes. Its end still goes into clients, so the fixture closes it.
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    clients.push_back(ends[0]);
    const ClientRequestHeader head = header(ORV_OP_MOUNT, ld);
    ASSERT_EQ(::send(ends[0], &head, sizeof head, 0), static_cast<ssize_t>(sizeof head));
    ASSERT_EQ(::send(ends[0], &record, 10, 0), 10);
    // Returns although the rest of the record never comes: the daemon limits how long it waits for
    // one client. Without that limit this call would hang, and so would all other clients.
    ServeClientRequest(state, ends[1]);
    // The header was answered before the record was read, so the client sees 0 first and then the
    // closed connection, with no record in between.
    EXPECT_EQ(readReply(ends[0]), 0);
    EXPECT_TRUE(closed(ends[0]));
    EXPECT_EQ(library->userCommands, nullptr);
    EXPECT_NE(trace().find("ERROR reading command struct from client: Connection timed out"), std::string::npos);
    EXPECT_GT(open(), 0); // the next client is served
}

// The open carries ZMF number 2, so device 0x10 with number 0 is left out and the other two move
// up to entries 0 and 1. Their names do not move with them: they end in 01 and 02, not 00 and 01.
TEST_F(ClientRequestsTest, DeviceInformationListsPositionsAndFiltersByZmf)
{
    addDevice(0x10, 1, 0, 0);
    addDevice(0x11, 1, 1, 2);
    addDevice(0x12, 1, 2, 2);
    const int ld = readReply(send(header(LM_LIBRARY_ZMF_SCSI_OPEN, 2, "LIB1")));
    static DevInfoArg info;
    const int fd = send(header(ORV_OP_DEVINFO, ld), &info, sizeof info);
    ASSERT_EQ(readReply(fd), 0);
    ASSERT_TRUE(readAll(fd, &info, sizeof info));
    EXPECT_EQ(info.entries[0].deviceNumber, 0x11u);
    EXPECT_STREQ(info.entries[0].deviceName, "3592E0701");
    EXPECT_EQ(info.entries[1].deviceNumber, 0x12u);
    EXPECT_STREQ(info.entries[1].deviceName, "3592E0702");
    // Entries beyond the last listed device are marked unused through to the end of the array, so
    // a client can tell them from device number 0.
    EXPECT_EQ(info.entries[2].deviceNumber, ORV_UNUSED_DEVICE);
    EXPECT_EQ(info.entries[ORV_DEVINFO_ENTRIES - 1].deviceNumber, ORV_UNUSED_DEVICE);
}

TEST_F(ClientRequestsTest, DeviceInformationOfAnOfflineLibraryHoldsOnlyUnusedEntries)
{
    addDevice(0x10, 1, 0);
    library->online = 0;
    static DevInfo64Arg info;
    // The request is filled with 0x55 to show that the daemon writes every entry. Any entry it
    // skipped would come back with the client's own bytes and look like a device.
    std::memset(&info, 0x55, sizeof info);
    const int fd = send(header(ORV_OP_DEVINFO64, open()), &info, sizeof info);
    ASSERT_EQ(readReply(fd), 0);
    ASSERT_TRUE(readAll(fd, &info, sizeof info));
    for (const DevInfoEntry& entry : info.entries) {
        EXPECT_EQ(entry.deviceNumber, ORV_UNUSED_DEVICE);
        EXPECT_EQ(entry.deviceName[0], '\0');
    }
    // The header reply is still 0 and the list just holds no devices; the reason is found in the
    // trace.
    EXPECT_NE(trace().find("DevInfo64 failed: Library Offline To Host"), std::string::npos);
}

TEST_F(ClientRequestsTest, DeviceListCarriesTheDeviceIdentity)
{
    addDevice(0x10, 3, 4);
    static DevList512Arg list;
    const int fd = send(header(ORV_OP_DEVLIST512, open()), &list, sizeof list);
    ASSERT_EQ(readReply(fd), 0);
    ASSERT_TRUE(readAll(fd, &list, sizeof list));
    // Compared by length, so the test does not depend on a terminator after the four characters.
    EXPECT_EQ(std::string(list.entries[0].deviceType, 4), "3592");
    EXPECT_EQ(list.entries[0].cuid, 3);
    EXPECT_EQ(list.entries[0].dev, 4);
    EXPECT_EQ(list.entries[0].deviceNumber, 0x10u);
    EXPECT_EQ(list.entries[1].deviceNumber, ORV_UNUSED_DEVICE);
}

// Slots are filled in the order primary, primary on the second LAN, alternate, alternate on the
// second LAN. With three addresses the fourth slot reports ORV_ADDRESS_NONE. currentAddress counts
// from 0, so 2 is the alternate, which shows as in use while the primary is merely configured.
TEST_F(ClientRequestsTest, AddressListNamesEverySlotWithItsState)
{
    library->dualLan = 1;
    library->alternate = 1;
    library->addressCount = 3;
    std::strcpy(library->addressText[1], "10.0.1.1");
    std::strcpy(library->addressText[2], "10.0.0.2");
    library->currentAddress = 2;
    AddrListArg list{};
    const int fd = send(header(ORV_OP_ADDRLIST, open()), &list, sizeof list);
    ASSERT_EQ(readReply(fd), 0);
    ASSERT_TRUE(readAll(fd, &list, sizeof list));
    EXPECT_STREQ(list.libraryName, "LIB1");
    EXPECT_EQ(std::string(list.identifier, 6), "LIB1ID");
    EXPECT_STREQ(list.primaryAddress, "10.0.0.1");
    EXPECT_EQ(list.primaryState, ORV_ADDRESS_CONFIGURED);
    EXPECT_STREQ(list.primaryLan2Address, "10.0.1.1");
    EXPECT_STREQ(list.alternateAddress, "10.0.0.2");
    EXPECT_EQ(list.alternateState, ORV_ADDRESS_IN_USE);
    EXPECT_EQ(list.alternateLan2State, ORV_ADDRESS_NONE);
}

// The message is placed at frame byte 14, so its id field, message bytes 2 to 5, becomes frame
// bytes 16 to 19. The client leaves it 0 and the daemon fills it in. The 20 message bytes and 14
// before them make the 34 that are sent.
TEST_F(ClientRequestsTest, PassthruWithoutIdGetsOneWithTheMarkBit)
{
    static PassthruArg passthru;
    std::memset(&passthru, 0, sizeof passthru);
    passthru.cuid = 1;
    passthru.message[0] = 0x38;
    // Must not be 0: a 0x38 message that asks about id 0 is refused before it is sent.
    passthru.message[13] = 7; // the id asked about
    passthru.messageLength = 20;
    passthru.timeoutMinutes = 1;
    const int fd = send(header(ORV_OP_PASSTHRU, open()), &passthru, sizeof passthru);
    ASSERT_EQ(readReply(fd), 0);
    EXPECT_TRUE(pending(fd));
    ASSERT_EQ(link.sentPassthru.size(), 34u); // the count and 32 bytes
    EXPECT_EQ(link.sentPassthru[1], 32);      // count = length + 12
    EXPECT_EQ(link.sentPassthru[4], 1);
    EXPECT_EQ(link.sentPassthru[17], 0x80); // bit 0x800000 of the id
    // timeoutMinutes is 1, so the pending request must have a timer; without one it would wait
    // forever when the library stays silent.
    EXPECT_NE(library->userCommands->timer, 0u);
}

// Answers are never matched to these ids: the daemon gives a fresh one.
TEST_F(ClientRequestsTest, PassthruWithAnUnmatchableIdGetsAFreshOne)
{
    // Both values already have bit 0x800000 set, so that bit alone does not make a client's id
    // acceptable.
    for (const std::uint32_t given : {0xDEADBEEFu, 0xFFFFFFFFu}) {
        static PassthruArg passthru;
        std::memset(&passthru, 0, sizeof passthru);
        passthru.message[0] = 0x31;
        for (int i = 0; i < 4; ++i) {
            passthru.message[2 + i] = static_cast<std::uint8_t>(given >> (24 - 8 * i));
        }
        passthru.messageLength = 20;
        passthru.timeoutMinutes = 1;
        // A frame left over from the round before would satisfy the size check even if nothing was
        // sent this time.
        link.sentPassthru.clear();
        const int fd = send(header(ORV_OP_PASSTHRU, open()), &passthru, sizeof passthru);
        ASSERT_EQ(readReply(fd), 0);
        EXPECT_TRUE(pending(fd));
        ASSERT_EQ(link.sentPassthru.size(), 34u);
        // The id is big-endian in the frame, so it is put together from its highest byte down.
        const std::uint32_t sent = (std::uint32_t{link.sentPassthru[16]} << 24) |
                                   (std::uint32_t{link.sentPassthru[17]} << 16) |
                                   (std::uint32_t{link.sentPassthru[18]} << 8) | link.sentPassthru[19];
        EXPECT_NE(sent, given);
        EXPECT_NE(sent & 0x800000u, 0u) << std::hex << sent;
        // The command has to be listed under the very id that went out, since the reply will be
        // looked up by it.
        EXPECT_NE(FindUserCommandByHid(*library, sent), nullptr) << std::hex << sent;
    }
}

// A status query whose asked id no status reply could be matched to would
// only time out: refused at once.
TEST_F(ClientRequestsTest, PassthruStatusQueryOfAnUnmatchableIdIsRefused)
{
    struct Row {
        std::uint16_t length;
        std::uint32_t asked;
    };
    // The asked id fills message bytes 10 to 13, so a message needs at least 14 bytes to hold it.
    // Length 6 ends before it and 13 cuts off its last byte. The other rows are long enough, but
    // ask about 0 or one of the two ids that are not matched.
    for (const Row row : {Row{6, 0x1234}, Row{13, 0x1234}, Row{28, 0}, Row{28, 0xDEADBEEF}, Row{28, 0xFFFFFFFF}}) {
        static PassthruArg passthru;
        std::memset(&passthru, 0, sizeof passthru);
        passthru.message[0] = 0x38;
        for (int i = 0; i < 4; ++i) {
            passthru.message[10 + i] = static_cast<std::uint8_t>(row.asked >> (24 - 8 * i));
        }
        passthru.messageLength = row.length;
        passthru.timeoutMinutes = 1;
        link.sentPassthru.clear();
        const int fd = send(header(ORV_OP_PASSTHRU, open()), &passthru, sizeof passthru);
        ASSERT_EQ(readReply(fd), 0);
        // The record comes back straight away, well before the one-minute timeout could answer it.
        ASSERT_TRUE(readAll(fd, &passthru, sizeof passthru)) << row.length << " " << row.asked;
        EXPECT_EQ(passthru.cc, static_cast<std::uint32_t>(CC_INVALID_SUBCOMMAND)) << row.length << " " << row.asked;
        EXPECT_TRUE(link.sentPassthru.empty());
    }
}

TEST_F(ClientRequestsTest, PassthruLongerThanItsRecordFieldIsRefused)
{
    static PassthruArg passthru;
    std::memset(&passthru, 0, sizeof passthru);
    // One byte more than the message field can hold. The length comes from the client, so it has
    // to be checked before it is used to copy; otherwise bytes beyond the field would be sent to
    // the library.
    passthru.messageLength = ORV_PASSTHRU_MESSAGE_SIZE + 1;
    const int fd = send(header(ORV_OP_PASSTHRU, open()), &passthru, sizeof passthru);
    ASSERT_EQ(readReply(fd), 0);
    ASSERT_TRUE(readAll(fd, &passthru, sizeof passthru));
    EXPECT_EQ(passthru.cc, static_cast<std::uint32_t>(CC_INVALID_SUBCOMMAND));
    EXPECT_TRUE(link.sentPassthru.empty());
}

// ZMF replies carry the id of the message they answer in the host's order
// at 22, the sub-command at 26, the status at 28 and the data from 29.
class ZmfReplyTest : public ClientRequestsTest {
protected:
    // A pending ZMF request of op with the given sub-command; its id.
    std::uint32_t request(unsigned op, std::size_t length, std::uint8_t subcommand, int* fd)
    {
        std::vector<std::uint8_t> record(length, 0);
        // These records hold their sub-command at byte 4, which lets one helper make requests of
        // different types and sizes.
        record[4] = subcommand;
        *fd = send(header(static_cast<std::uint8_t>(op), open()), record.data(), record.size());
        EXPECT_EQ(readReply(*fd), 0);
        EXPECT_EQ(link.queued.size(), 1u);
        // After a failed expectation the test goes on, so an empty list gives id 0 here instead of
        // a read past its end.
        return link.queued.empty() ? 0 : link.queued[0].hid;
    }

    // length counts from the start of the frame and must be at least 29, because the status is
    // written at 28. The id is copied as it lies in memory, unlike putId, which turns it to
    // big-endian.
    static std::vector<std::uint8_t> reply(std::uint8_t type, std::uint32_t hid, std::uint8_t subcommand,
                                           std::size_t length)
    {
        auto bytes = frame(type, length);
        std::memcpy(bytes.data() + 22, &hid, sizeof hid);
        bytes[26] = subcommand;
        bytes[28] = 0x07;
        return bytes;
    }
};

// Three fields of the reply data are text and are converted from EBCDIC: bytes 0 to 5, 7 to 14 and
// 39 to 46. The rest is binary and must arrive unchanged, so the test puts marks beside the first
// field and at the very end.
TEST_F(ZmfReplyTest, AbReplyFillsStatusAndDataAndConvertsTheVolumeFields)
{
    int fd = -1;
    const std::uint32_t hid = request(ORV_OP_BCMD_AA, sizeof(BcmdAaArg), 0, &fd);
    auto bytes = reply(0xAB, hid, 0, 29 + ORV_BCMD_AA_REPLY_SIZE);
    const std::uint8_t vol001[] = {0xE5, 0xD6, 0xD3, 0xF0, 0xF0, 0xF1};
    std::memcpy(bytes.data() + 29, vol001, sizeof vol001);
    bytes[29 + 6] = 0xC1;                          // between the fields: stays as sent
    std::memset(bytes.data() + 29 + 7, 0xC2, 8);   // record 87-94
    std::memset(bytes.data() + 29 + 39, 0xC3, 8);  // record 119-126
    bytes[29 + ORV_BCMD_AA_REPLY_SIZE - 1] = 0x5A; // last reply byte, copied
    ParseLibraryMessage(state, *library, bytes.data(), bytes.size());
    BcmdAaArg answered{};
    ASSERT_TRUE(readAll(fd, &answered, sizeof answered));
    EXPECT_EQ(answered.cc, 0u);
    EXPECT_EQ(answered.status, 0x07);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(answered.reply), 6), "VOL001");
    EXPECT_EQ(answered.reply[6], 0xC1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(answered.reply + 7), 8), "BBBBBBBB");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(answered.reply + 39), 8), "CCCCCCCC");
    EXPECT_EQ(answered.reply[ORV_BCMD_AA_REPLY_SIZE - 1], 0x5A);
    EXPECT_EQ(library->userCommands, nullptr);
}

// Sub-command 3 returns entries of 32 bytes, starting at reply byte 5. In each, the first 18 bytes
// are text, and so is the byte just before it. For entry 61 that is 5 + 61 * 32 = 1957, with text
// from 1957 to 1974 and its flag byte at 1956.
TEST_F(ZmfReplyTest, AdReplyOfSubcommandThreeConvertsEachEntryWithTheByteBeforeIt)
{
    int fd = -1;
    const std::uint32_t hid = request(ORV_OP_BCMD_AC, sizeof(BcmdAcArg), 3, &fd);
    auto bytes = reply(0xAD, hid, 3, 29 + ORV_BCMD_AC_REPLY_SIZE);
    // entry 61 of 32 bytes (the last one inside the reply data) starts at
    // reply 5 + 61 * 32; its flag byte just before
    const std::size_t last = 29 + 5 + 61 * 32;
    bytes[last - 1] = 0xC4;
    std::memset(bytes.data() + last, 0xC5, 8);
    std::memset(bytes.data() + last + 8, 0xC6, 10);
    // 0xC7 would become G if the conversion ran one byte too far.
    bytes[last + 18] = 0xC7; // past the converted fields
    bytes[29] = 0xC8;        // before the first entry's flag byte
    ParseLibraryMessage(state, *library, bytes.data(), bytes.size());
    // Read as raw bytes, so that the checks can use the same offsets into the reply data as the
    // frame above.
    std::vector<std::uint8_t> answered(sizeof(BcmdAcArg));
    ASSERT_TRUE(readAll(fd, answered.data(), answered.size()));
    const std::uint8_t* data = answered.data() + offsetof(BcmdAcArg, reply);
    EXPECT_EQ(answered[offsetof(BcmdAcArg, status)], 0x07);
    const std::size_t entry = 5 + 61 * 32;
    EXPECT_EQ(data[entry - 1], 'D');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data + entry), 18), "EEEEEEEEFFFFFFFFFF");
    EXPECT_EQ(data[entry + 18], 0xC7);
    EXPECT_EQ(data[0], 0xC8);
}

// The same message type has another layout for sub-command 0: entries of 52 bytes from reply byte
// 1, with text at 0 to 5 and 38 to 45 of each. Entry 37 starts at 1 + 37 * 52 = 1925, so its
// second field covers 1963 to 1970. Using the layout of sub-command 3 here would convert the wrong
// bytes.
TEST_F(ZmfReplyTest, AdReplyOfSubcommandZeroConvertsItsEntries)
{
    int fd = -1;
    const std::uint32_t hid = request(ORV_OP_BCMD_AC, sizeof(BcmdAcArg), 0, &fd);
    auto bytes = reply(0xAD, hid, 0, 29 + ORV_BCMD_AC_REPLY_SIZE);
    const std::size_t last = 29 + 1 + 37 * 52; // entry 37 of 52 bytes from reply 1, the last inside the data
    std::memset(bytes.data() + last, 0xC1, 6);
    std::memset(bytes.data() + last + 38, 0xC2, 8);
    // An EBCDIC letter outside the text fields: it must come back as 0xC3, which shows that the
    // entry is not converted as a whole.
    bytes[last + 6] = 0xC3; // between fields
    ParseLibraryMessage(state, *library, bytes.data(), bytes.size());
    std::vector<std::uint8_t> answered(sizeof(BcmdAcArg));
    ASSERT_TRUE(readAll(fd, answered.data(), answered.size()));
    const std::uint8_t* data = answered.data() + offsetof(BcmdAcArg, reply);
    const std::size_t entry = 1 + 37 * 52;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data + entry), 6), "AAAAAA");
    EXPECT_EQ(data[entry + 6], 0xC3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data + entry + 38), 8), "BBBBBBBB");
}

TEST_F(ZmfReplyTest, IdInNetworkOrderFindsNoRequest)
{
    int fd = -1;
    const std::uint32_t hid = request(ORV_OP_BCMD_AA, sizeof(BcmdAaArg), 0, &fd);
    // An id that reads the same in both byte orders would find the request and make the test
    // meaningless.
    ASSERT_NE(hid, __builtin_bswap32(hid));
    auto bytes = reply(0xAB, __builtin_bswap32(hid), 0, 29 + ORV_BCMD_AA_REPLY_SIZE);
    ParseLibraryMessage(state, *library, bytes.data(), bytes.size());
    EXPECT_TRUE(pending(fd));
    char expected[64];
    std::snprintf(expected, sizeof expected, "HID(%08X) User Command not found.", __builtin_bswap32(hid));
    // The trace prints the id as the daemon read it, which is the swapped value, and the request
    // with the real id is still waiting.
    EXPECT_NE(trace().find(expected), std::string::npos) << trace();
}

// The id is right and the frame has its full size, so only the message type is wrong: 0xAD answers
// ORV_OP_BCMD_AC, while the pending request is ORV_OP_BCMD_AA, shown as 170 in the trace. The two
// replies differ in size and layout, so this one must not be copied into the record.
TEST_F(ZmfReplyTest, ReplyOfTheOtherKindLeavesTheRequestPending)
{
    int fd = -1;
    const std::uint32_t hid = request(ORV_OP_BCMD_AA, sizeof(BcmdAaArg), 0, &fd);
    auto bytes = reply(0xAD, hid, 0, 29 + ORV_BCMD_AC_REPLY_SIZE);
    ParseLibraryMessage(state, *library, bytes.data(), bytes.size());
    EXPECT_TRUE(pending(fd));
    EXPECT_NE(trace().find("does not answer a request of op 170: dropped"), std::string::npos) << trace();
}

TEST_F(ZmfReplyTest, ReplyEndingBeforeItsStatusIsDropped)
{
    int fd = -1;
    const std::uint32_t hid = request(ORV_OP_BCMD_AA, sizeof(BcmdAaArg), 0, &fd);
    // Built with 29 bytes because reply writes the status at 28, and cut to 28 afterwards. The
    // count is set to 26 to match, so the frame agrees with itself and is dropped for its length
    // alone.
    auto bytes = reply(0xAB, hid, 0, 29);
    bytes.resize(28);
    bytes[1] = 26;
    ParseLibraryMessage(state, *library, bytes.data(), bytes.size());
    EXPECT_TRUE(pending(fd));
    EXPECT_NE(trace().find("shorter than its 29 fixed bytes"), std::string::npos) << trace();
}

// The status at 28 makes 29 bytes the minimum; data after it may be shorter than the record's
// reply field. Of these 31 bytes two are data, and they are copied. The remaining reply bytes are
// 0, and nothing is read beyond the end of the frame.
TEST_F(ZmfReplyTest, ShortReplyAnswersWithZerosBeyondItsEnd)
{
    int fd = -1;
    const std::uint32_t hid = request(ORV_OP_BCMD_AA, sizeof(BcmdAaArg), 5, &fd);
    auto bytes = reply(0xAB, hid, 5, 31);
    bytes[29] = 0x11;
    bytes[30] = 0x22;
    ParseLibraryMessage(state, *library, bytes.data(), bytes.size());
    BcmdAaArg answered{};
    ASSERT_TRUE(readAll(fd, &answered, sizeof answered));
    EXPECT_EQ(answered.reply[0], 0x11);
    EXPECT_EQ(answered.reply[1], 0x22);
    EXPECT_EQ(answered.reply[2], 0x00);
    EXPECT_EQ(answered.reply[ORV_BCMD_AA_REPLY_SIZE - 1], 0x00);
}

} // namespace
