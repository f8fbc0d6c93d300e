// Attention summaries, selection marks, library statistics and the cursor
// page request against the media-manager server stand-in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <regex>
#include <string>

#include "StatusE2EFixture.h"
#include "TempDir.h"
#include "zuldcapi.h"

namespace statustest {
namespace {

// The library monitor's files in a folder of the test: no pid file, and a
// program that does not exist, so a start is attempted and fails.
class StatusReportsE2E : public StatusE2E {
protected:
    // The variables belong to the whole process, so they are set here, before a case makes its
    // first call, and taken back in TearDown. The last argument 1 overrides a value that the
    // environment of the test run may already hold.
    void SetUp() override
    {
        setenv("ZULD_LIBMON_PIDFILE", monitorDir.file("monitor.pid").c_str(), 1);
        setenv("ZULD_LIBMON_PROGRAM", monitorDir.file("no-such-monitor").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("ZULD_LIBMON_PIDFILE");
        unsetenv("ZULD_LIBMON_PROGRAM");
        StatusE2E::TearDown();
    }
    // A member rather than a local, because its paths go into the environment in SetUp and the
    // folder must stand until TearDown has run.
    TempDir monitorDir;
};

// Matches the library lookup by its first two reported attributes. The count request of
// kLibraryCount closes its report list right after LibraryName, so it does not match here.
const char* const kLibraries = R"(^show .*report\[Library\."LibraryName" Library\."LMName")";

// Builds the failure text a library record carries: the raw bytes of a zuldFailure in base64. The
// record is zeroed first so that padding and unused union bytes have a fixed value. The slot "S9"
// is what a case later looks for to see that the record was copied.
std::string failureBlock(int rc)
{
    zuldFailure f;
    std::memset(&f, 0, sizeof f);
    f.fi = ZULD_FI_SYSTEM;
    f.u.syserror.rc = rc;
    std::strcpy(f.slot, "S9");
    return base64(&f, sizeof f);
}

// The number mode asks for a count, not for records: an answer of text["3"] comes out as a
// cartridge attention of 3. The line end is a separate ordinary literal because a raw string would
// keep the backslash and the n as two characters.
const char* const kWaitCount = R"(show task["*Log*{tid}"] reportmode[number] report[Cartridge."CartridgePCL"] )"
                               R"(match[streq(Cartridge."CartridgeGroupName" "WAIT")];)"
                               "\n";
// This text is compared exactly, so the blank before the semicolon is part of the expectation.
const char* const kQuietAudit = R"(cpscan task["*Log*{tid}"] match[streq(Library."LibraryName" "LIB1")] ;)"
                                "\n";
// Two pieces are compared, the start and the tail of the statement. The list of reported
// attributes between them is left open, so a change of that list does not break these cases.
Sent quietLibraryLookup()
{
    return holds(R"(show task["*Log*)", R"( number[1..1] match[streq(Library."LibraryName" "LIB1")] )");
}
// Clearing means setting the attribute to an empty text. The request names the plain task id,
// without the *Log* in front that the count, the audit and the lookup carry.
const char* const kClearFailure = R"(attribute task["{tid}"] match[streq(library."libraryname" "LIB1")] )"
                                  R"(set[library."LibraryFailure" ""];)"
                                  "\n";

// The order under test is monitor, count, audit, lookup, clear. A failed count stops the rest,
// with the monitor flag already set to 1. A failed audit does not: the lookup still follows and
// fills the library flag, and the audit's 14 is returned at the end.
TEST_F(StatusReportsE2E, AttentionSummaries)
{
    struct Case {
        const char* what;
        // What a script leaves out yields nothing: without an answer for WAIT the cartridge
        // attention is 0, and without a library record the result is 10.
        std::string script;
        // Chooses the call: true for zuldGetVorneStatus, false for zuldGetPTStatus, which has no
        // cartridge and monitor flags and sends no count. The two expected values are then not
        // compared.
        bool vorne;
        bool withFailure;
        int status;
        // The library flag comes from either of two sources. The record's own "true" or "1" sets
        // it, and so does a failure that is taken over: the second case has "false" in the record
        // and still expects 1. The third case has the same failure but no record to take it, and
        // expects 0.
        int libAttention, cartAttention, monitorAttention;
        bool takenOver; // the library's failure copied into the record and cleared
        std::vector<Sent> sent;
    } cases[] = {
        // The monitor does not run: a start is attempted and flagged.
        {"all quiet but the monitor",
         answer("WAIT", R"(text["0"])") + answer(kLibraries, libraryRecord("LIB1", "false")),
         true,
         true,
         1,
         0,
         0,
         1,
         false,
         {exact(kWaitCount), exact(kQuietAudit), quietLibraryLookup()}},
        {"waiting cartridges, a library failure taken over and cleared",
         answer("WAIT", R"(text["3"])") + answer(kLibraries, libraryRecord("LIB1", "false", failureBlock(5))),
         true,
         true,
         1,
         1,
         3,
         1,
         true,
         {exact(kWaitCount), exact(kQuietAudit), quietLibraryLookup(), exact(kClearFailure)}},
        {"a library failure without failure record stays",
         answer(kLibraries, libraryRecord("LIB1", "false", failureBlock(5))),
         true,
         false,
         1,
         0,
         0,
         1,
         false,
         {exact(kWaitCount), exact(kQuietAudit), quietLibraryLookup()}},
        {"a failed audit is the result",
         refuse("^cpscan", "VRZ1402E") + answer(kLibraries, libraryRecord("LIB1", "1")),
         true,
         true,
         14,
         1,
         0,
         1,
         false,
         {exact(kWaitCount), exact(kQuietAudit), quietLibraryLookup()}},
        {"a failed count ends it", refuse("WAIT", "VRZ1402E"), true, true, 14, 0, 0, 1, false, {exact(kWaitCount)}},
        {"an unknown library",
         "",
         true,
         true,
         10,
         0,
         0,
         1,
         false,
         {exact(kWaitCount), exact(kQuietAudit), quietLibraryLookup()}},
        {"without monitor and cartridges",
         answer(kLibraries, libraryRecord("LIB1", "true", failureBlock(6))),
         false,
         true,
         1,
         1,
         0,
         0,
         true,
         {exact(kQuietAudit), quietLibraryLookup(), exact(kClearFailure)}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        startWith(c.script);
        // Starting at -1 shows that the call wrote the flag, since 0 is one of the expected
        // results.
        int libAttention = -1, cartAttention = -1, monitorAttention = -1;
        zuldLibrary lib;
        zuldFailure f;
        // The zeros are what the checks below read when nothing was taken over, also in the case
        // that hands over no record: fi then equals ZULD_FI_UNKNOWN and the slot is empty.
        std::memset(&f, 0, sizeof f);
        zuldFailure* fp = c.withFailure ? &f : nullptr;
        if (c.vorne) {
            EXPECT_EQ(zuldGetVorneStatus(h, "LIB1", &libAttention, &cartAttention, &monitorAttention, &lib, fp),
                      c.status);
            EXPECT_EQ(cartAttention, c.cartAttention);
            EXPECT_EQ(monitorAttention, c.monitorAttention);
        } else {
            EXPECT_EQ(zuldGetPTStatus(h, "LIB1", &libAttention, &lib, fp), c.status);
        }
        EXPECT_EQ(libAttention, c.libAttention);
        EXPECT_EQ(f.fi, c.takenOver ? ZULD_FI_SYSTEM : ZULD_FI_UNKNOWN);
        EXPECT_STREQ(f.slot, c.takenOver ? "S9" : "");
        expectSent(c.sent);
    }
}

TEST_F(StatusReportsE2E, AttentionSummariesCheckTheirArgumentsFirst)
{
    startWith();
    int a = 7, b = 7, c = 7;
    zuldLibrary lib;
    // Without a handle the result is 0, but the flags are cleared all the same: the three sevens
    // have become zeros.
    EXPECT_EQ(zuldGetVorneStatus(nullptr, "LIB1", &a, &b, &c, &lib, nullptr), 0);
    EXPECT_EQ(a + b + c, 0);
    EXPECT_EQ(zuldGetPTStatus(nullptr, "LIB1", &a, &lib, nullptr), 0);
    // Flags the caller must give are checked, not written through.
    EXPECT_EQ(zuldGetVorneStatus(h, "LIB1", nullptr, &b, &c, &lib, nullptr), 2);
    EXPECT_EQ(zuldGetVorneStatus(h, "LIB1", &a, nullptr, &c, &lib, nullptr), 2);
    EXPECT_EQ(zuldGetVorneStatus(h, "LIB1", &a, &b, nullptr, &lib, nullptr), 2);
    EXPECT_EQ(zuldGetPTStatus(h, "LIB1", nullptr, &lib, nullptr), 2);
    EXPECT_EQ(zuldGetVorneStatus(h, nullptr, &a, &b, &c, &lib, nullptr), 2);
    EXPECT_EQ(zuldGetVorneStatus(h, "LIB1", &a, &b, &c, nullptr, nullptr), 2);
    // The name is placed between quotes in the match expression, so a quote inside it would end
    // the text early. It is refused with 2, as a missing name is.
    EXPECT_EQ(zuldGetPTStatus(h, "LIB\"1", &a, &lib, nullptr), 2);
    // None of the calls above got as far as sending a request, so the arguments are checked before
    // the count and the audit.
    EXPECT_EQ(requests(), "");
}

// A selection takes two requests: the first writes the marker into one cartridge that fits match
// and order, the second reads back the cartridge that carries the marker. If the first is refused,
// the second is not sent.
TEST_F(StatusReportsE2E, SelectionMarks)
{
    const char* const mark =
        R"(attribute task["{tid}"] set[Cartridge."UserAttribute1" "M1"] match[M] order[O] number[1];)"
        "\n";
    // The read searches by the marker and not by the caller's match, so it finds the cartridge
    // just marked.
    const Sent marked = holds(R"(report[Cartridge."CartridgePCL" Cartridge."CartridgeTypeName")",
                              R"( number[1..1] match[and(streq(Cartridge."UserAttribute1" "M1"))] )");
    // Clearing writes "0" into the attribute, not an empty text. It has no number clause, unlike
    // the mark with its number[1]. The blank after "match" is part of the exact text.
    const char* const clear = R"(attribute task["{tid}"] set[Cartridge."UserAttribute1" "0"] )"
                              R"(match [and(streq(Cartridge."UserAttribute1" "M1"))];)"
                              "\n";
    zuldCartridge cart;
    struct Case {
        const char* what;
        // The pattern of the first case includes the closing brackets "))]" to answer the read
        // alone. In the mark request "M1" is followed directly by a single "]", so that request
        // does not match.
        std::string script;
        // The handle is a parameter because the table is built before startWith is called for a
        // case; the loop passes the fixture's current one.
        std::function<int(ZULDHandle)> call;
        int status;
        // An empty list means refused before sending. A missing marker has its own result, 88,
        // while an unquotable marker or another missing argument gives 2.
        std::vector<Sent> sent;
    } cases[] = {
        {"mark and read",
         answer("UserAttribute1\" \"M1\"\\)\\)\\]", cartridgeRecord("ABC123", "LIB1")),
         [&](ZULDHandle x) { return zuldK48CartridgeSelection(x, "M1", &cart, "M", "O"); },
         1,
         {exact(mark), marked}},
        {"none carries the marker",
         "",
         [&](ZULDHandle x) { return zuldK48CartridgeSelection(x, "M1", &cart, "M", "O"); },
         10,
         {exact(mark), marked}},
        {"the mark refused",
         refuse("^attribute", "VRZ1402E"),
         [&](ZULDHandle x) { return zuldK48CartridgeSelection(x, "M1", &cart, "M", "O"); },
         14,
         {exact(mark)}},
        {"no marker", "", [&](ZULDHandle x) { return zuldK48CartridgeSelection(x, nullptr, &cart, "M", "O"); }, 88, {}},
        {"no match", "", [&](ZULDHandle x) { return zuldK48CartridgeSelection(x, "M1", &cart, nullptr, "O"); }, 2, {}},
        {"no order", "", [&](ZULDHandle x) { return zuldK48CartridgeSelection(x, "M1", &cart, "M", nullptr); }, 2, {}},
        {"no record", "", [&](ZULDHandle x) { return zuldK48CartridgeSelection(x, "M1", nullptr, "M", "O"); }, 2, {}},
        {"unquotable marker",
         "",
         [&](ZULDHandle x) { return zuldK48CartridgeSelection(x, "M\"1", &cart, "M", "O"); },
         2,
         {}},
        {"clear", "", [](ZULDHandle x) { return zuldK48ClearCartridgeSelection(x, "M1"); }, 1, {exact(clear)}},
        {"clear without marker", "", [](ZULDHandle x) { return zuldK48ClearCartridgeSelection(x, nullptr); }, 88, {}},
        {"clear with an unquotable marker",
         "",
         [](ZULDHandle x) { return zuldK48ClearCartridgeSelection(x, "M;1"); },
         2,
         {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        startWith(c.script);
        EXPECT_EQ(c.call(h), c.status);
        expectSent(c.sent);
    }
    // The table compares results and requests only; this call looks at what arrives in the
    // caller's record.
    startWith(answer("UserAttribute1\" \"M1\"\\)\\)\\]", cartridgeRecord("ABC123", "LIB1")));
    EXPECT_EQ(zuldK48CartridgeSelection(h, "M1", &cart, "M", "O"), 1);
    EXPECT_STREQ(cart.pcl, "ABC123");
}

// The defaults are the "B" and "E" the tests pass as window. They are no times, and they go into
// the request unchanged.
std::string statsRequest(const std::string& kind, const std::string& begin = "B", const std::string& end = "E")
{
    // Each raw piece ends with the opening quote of a value and the next begins with its closing
    // quote, so the kind MountStats becomes param["type" "MountStats"].
    return R"(system task["{tid}"] command["ReportStats"] param["type" ")" + kind +
           R"("] param["library" "LIB1"] param["begin" ")" + begin + R"("] param["end" ")" + end + "\"];\n";
}

// The values are read by position. The eighth is written in hexadecimal on purpose: "0x20" must
// arrive as 32 mount requests.
const std::string kMountStats =
    quoted({"4", "1", "2", "7", "0", "3", "2024-05-06 07:08:09.123", "0x20", "90", "10", "40"});
// The last value, 33, is the total the tests look for; in the audit answer it is the last one too,
// 12, and in the eject answer the first, 6.
const std::string kUnmountStats =
    quoted({"80", "8", "30", "600", "60", "300", "5", "0", "1", "2024-05-06 07:08:09.456", "33"});
const std::string kAuditStats = quoted({"9", "1", "4", "2024-05-06 07:08:09.789", "12"});
const std::string kEjectStats = quoted({"6", "2024-05-06 07:08:10.000"});

// The names serve as patterns. "MountStats" with its capital M does not occur in "UnmountStats",
// so the two answers are not mixed up.
std::string statsAnswers()
{
    return answer("MountStats", kMountStats) + answer("UnmountStats", kUnmountStats) +
           answer("AuditStats", kAuditStats) + answer("EjectStats", kEjectStats);
}

TEST_F(StatusReportsE2E, StatisticsOfOneKind)
{
    startWith(statsAnswers());
    zuldStatsMount mount{};
    zuldStatsUnmount unmount{};
    zuldStatsAudit audit{};
    zuldStatsEjectK48 eject{};
    EXPECT_EQ(zuldGetLibStatsMount(h, "LIB1", "B", "E", &mount), 1);
    EXPECT_EQ(zuldGetLibStatsUnmount(h, "LIB1", "B", "E", &unmount), 1);
    EXPECT_EQ(zuldGetLibStatsAudit(h, "LIB1", "B", "E", &audit), 1);
    EXPECT_EQ(zuldGetLibStatsEjectK48(h, "LIB1", "B", "E", &eject), 1);
    expectSent({exact(statsRequest("MountStats")), exact(statsRequest("UnmountStats")),
                exact(statsRequest("AuditStats")), exact(statsRequest("EjectStats"))});
    EXPECT_EQ(mount.totalNumberMountRequests, 0x20);
    EXPECT_STREQ(mount.timeOfLastMount, "2024-05-06 07:08:09.123");
    EXPECT_EQ(unmount.totalNumberUnmounts, 33);
    EXPECT_EQ(audit.totalNumberAudits, 12);
    EXPECT_EQ(eject.numberOfEjects, 6);

    // Without answers the first call sends its request and finds nothing, which gives 10. The
    // calls after it are refused for a missing or unquotable argument or a missing handle, so just
    // one request is expected at the end.
    startWith();
    EXPECT_EQ(zuldGetLibStatsMount(h, "LIB1", "B", "E", &mount), 10);
    EXPECT_EQ(zuldGetLibStatsMount(h, "LIB1", nullptr, "E", &mount), 2);
    EXPECT_EQ(zuldGetLibStatsUnmount(h, "LIB1", "B", nullptr, &unmount), 2);
    EXPECT_EQ(zuldGetLibStatsAudit(h, nullptr, "B", "E", &audit), 2);
    EXPECT_EQ(zuldGetLibStatsEjectK48(h, "LIB1", "B", "E", nullptr), 2);
    EXPECT_EQ(zuldGetLibStatsEjectK48(h, "LIB1", "B\"", "E", &eject), 2);
    EXPECT_EQ(zuldGetLibStatsMount(nullptr, "LIB1", "B", "E", &mount), 0);
    expectSent({exact(statsRequest("MountStats"))});
}

const char* const kLibraryCount = R"(show task["{tid}"] reportmode[number] report[Library."LibraryName"] )"
                                  R"(match[streq(Library."LibraryName" "LIB1")];)"
                                  "\n";

TEST_F(StatusReportsE2E, AllStatisticsOfALibrary)
{
    // The closing bracket in the pattern ties this answer to the count request. The count of 1
    // lets the call go on to the statistics.
    startWith(answer(R"(report\[Library\."LibraryName"\])", R"(text["1"])") + statsAnswers());
    zuldLibStats ls;
    EXPECT_EQ(zuldGetLibStatsK48(h, "LIB1", &ls, "B", "E"), 1);
    expectSent({exact(kLibraryCount), exact(statsRequest("MountStats")), exact(statsRequest("UnmountStats")),
                exact(statsRequest("AuditStats")), exact(statsRequest("EjectStats"))});
    EXPECT_STREQ(ls.library, "LIB1");
    EXPECT_STREQ(ls.beginTime, "B");
    EXPECT_STREQ(ls.endTime, "E");
    // The collection time comes from the clock, so only its form is checked, with one to four
    // digits for the fraction.
    EXPECT_TRUE(std::regex_match(ls.collectionTime, std::regex(R"(20\d\d-\d\d-\d\d-\d\d\.\d\d\.\d\d\.\d{1,4})")))
        << ls.collectionTime;
    EXPECT_EQ(ls.statsMount.totalNumberMountRequests, 0x20);
    EXPECT_EQ(ls.statsEject.numberOfEjects, 6);

    // Without a window the last hour is asked for.
    startWith(answer(R"(report\[Library\."LibraryName"\])", R"(text["1"])") + statsAnswers());
    // One missing bound replaces both: the "E" given here does not reach the request, where the
    // end is a computed time as well.
    EXPECT_EQ(zuldGetLibStatsK48(h, "LIB1", &ls, nullptr, "E"), 1);
    const std::vector<std::string> sent = statementsAfterHello();
    // This stops the test on a mismatch because sent[1] is read below. sent[0] is the count, and
    // the four statistics requests follow.
    ASSERT_EQ(sent.size(), 5u);
    std::smatch m;
    // Seven groups for each bound: 1 to 7 are the begin, 8 to 14 the end. The # in the delimiter
    // is needed because the pattern contains a closing parenthesis followed by a quote, which
    // would end a plain raw string.
    const std::regex window(
        R"#(param\["begin" "(\d+)-(\d+)-(\d+)-(\d+)\.(\d+)\.(\d+)\.(\d+)"\] param\["end" "(\d+)-(\d+)-(\d+)-(\d+)\.(\d+)\.(\d+)\.(\d+)"\])#");
    ASSERT_TRUE(std::regex_search(sent[1], m, window)) << sent[1];
    // Turns the six groups from the given one on into seconds. tm counts years from 1900 and
    // months from 0. timegm reads both bounds as UTC, which is enough because only their
    // difference is used.
    auto seconds = [&](int first) {
        std::tm t{};
        t.tm_year = std::stoi(m[first]) - 1900;
        t.tm_mon = std::stoi(m[first + 1]) - 1;
        t.tm_mday = std::stoi(m[first + 2]);
        t.tm_hour = std::stoi(m[first + 3]);
        t.tm_min = std::stoi(m[first + 4]);
        t.tm_sec = std::stoi(m[first + 5]);
        return timegm(&t);
    };
    EXPECT_EQ(seconds(8) - seconds(1), 3600);
    EXPECT_EQ(m[7], m[14]);
    // The window is worked out once: the other three kinds must carry the same text, down to the
    // fraction.
    for (std::size_t i = 2; i < sent.size(); ++i)
        EXPECT_NE(sent[i].find(m[0]), std::string::npos);

    // A library of that name must exist before any statistics are asked for.
    startWith();
    EXPECT_EQ(zuldGetLibStatsK48(h, "LIB1", &ls, "B", "E"), 10);
    expectSent({exact(kLibraryCount)});

    // The first kind that fails ends it; the kinds before it stay filled.
    startWith(answer(R"(report\[Library\."LibraryName"\])", R"(text["1"])") + refuse("AuditStats", "VRZ1402E") +
              statsAnswers());
    // The refusal stands in the script before the regular answers, which hold one for AuditStats
    // too, and it is the one that takes effect. The eject request is no longer sent.
    EXPECT_EQ(zuldGetLibStatsK48(h, "LIB1", &ls, "B", "E"), 14);
    EXPECT_EQ(ls.statsUnmount.totalNumberUnmounts, 33);
    expectSent({exact(kLibraryCount), exact(statsRequest("MountStats")), exact(statsRequest("UnmountStats")),
                exact(statsRequest("AuditStats"))});

    // A missing library or record gives 13 here, where the calls for a single kind give 2.
    EXPECT_EQ(zuldGetLibStatsK48(h, nullptr, &ls, "B", "E"), 13);
    EXPECT_EQ(zuldGetLibStatsK48(h, "LIB1", nullptr, "B", "E"), 13);
    EXPECT_EQ(zuldGetLibStatsK48(nullptr, "LIB1", &ls, "B", "E"), 0);
}

TEST_F(StatusReportsE2E, CursorPageRequest)
{
    // The common start of the requests; the statement is left open so that each expectation can
    // add its own number, match and order.
    const char* const report =
        R"(show task["{tid}"] report[Cartridge."CartridgePCL" Cartridge."CartridgeTimeMountedLast" )"
        R"(Cartridge."CartridgeTimeMovedLast" Cartridge."CartridgeNumberMounts" )"
        R"(Cartridge."CartridgeTimeCreated" Cartridge."UserAttribute2"])";
    startWith(answer("UserAttribute2",
                     pageRecord("A1", "2024-05-06 07:08:09.123") + " " + pageRecord("A2", "2024-05-06 07:08:09.124")));
    zuldPRSD5 carts[5];
    // The count works in both directions: it goes in as the room in the array and comes back as
    // the number of records filled, here 5 in and 2 out.
    long n = 5;
    EXPECT_EQ(zuldGetPRSD5Cartridges(h, &n, carts, "M", "O"), 1);
    EXPECT_EQ(n, 2);
    EXPECT_STREQ(carts[1].pcl, "A2");
    EXPECT_STREQ(carts[1].movedlast, "2024-05-06 07:08:09.124");
    EXPECT_EQ(carts[1].nummounts, 3u);
    // With room for one, number[1..1] is requested and the count stays 1, although the script
    // lists two records. A null match or order leaves its clause out of the request.
    n = 1;
    EXPECT_EQ(zuldGetPRSD5Cartridges(h, &n, carts, nullptr, nullptr), 1);
    EXPECT_EQ(n, 1);
    expectSent({exact(std::string(report) + " number[1..5] match[M] order[O];\n"),
                exact(std::string(report) + " number[1..1];\n")});

    startWith();
    n = 5;
    EXPECT_EQ(zuldGetPRSD5Cartridges(h, &n, carts, "M", nullptr), 10);
    // When nothing is found the count is set to 0, so the caller cannot take the old 5 for
    // records.
    EXPECT_EQ(n, 0);
    n = 0;
    // No room in the array gives 12, a missing count or array 13. Neither sends a request, as the
    // single expected one below shows.
    EXPECT_EQ(zuldGetPRSD5Cartridges(h, &n, carts, "M", nullptr), 12);
    EXPECT_EQ(zuldGetPRSD5Cartridges(h, nullptr, carts, "M", nullptr), 13);
    n = 5;
    EXPECT_EQ(zuldGetPRSD5Cartridges(h, &n, nullptr, "M", nullptr), 13);
    EXPECT_EQ(zuldGetPRSD5Cartridges(nullptr, &n, carts, "M", nullptr), 0);
    expectSent({exact(std::string(report) + " number[1..5] match[M];\n")});
}

} // namespace
} // namespace statustest
