#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "ClauseWalker.h"
#include "RecordSteps.h"
#include "ResponseTestText.h"
#include "ResponseText.h"

using namespace recordsteps;
using responsetest::base64;

namespace {

// Runs a step over the first clause of text with its end given, and again
// the way the record lists do, with the end left to the step: both must
// fill the same record and agree whether it counts.
template <class Record>
bool runStep(bool (*step)(const char*, ClauseEnd, Record*), const std::string& text, Record* r)
{
    const bool attr = text.find("attrlist") == 0;
    const char* end = nullptr;
    const char* start =
        attr ? responsetext::findAttrList(text.c_str(), &end) : responsetext::findText(text.c_str(), &end);
    if (start == nullptr) {
        ADD_FAILURE() << "no clause in " << text;
        return false;
    }
    ClauseWalker walker(attr ? "attrlist" : "text");
    ClauseEnd leftToStep(nullptr);
    EXPECT_EQ(walker.next(text.c_str(), &leftToStep), start) << text;
    Record walked;
    std::memcpy(static_cast<void*>(&walked), static_cast<const void*>(r), sizeof walked);
    const bool counted = step(start, end, r);
    EXPECT_EQ(step(start, leftToStep, &walked), counted) << text;
    EXPECT_EQ(std::memcmp(static_cast<const void*>(&walked), static_cast<const void*>(r), sizeof walked), 0) << text;
    return counted;
}

std::vector<std::string> numbered(int n)
{
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i)
        v.push_back("v" + std::to_string(i));
    return v;
}

// Each step, run on clauses of n numbered values, closed and unclosed.
struct ThresholdCase {
    const char* name;
    int needAtToken;
    int needAtEnd;
    std::function<bool(const std::string&)> step;
};

template <class Record>
std::function<bool(const std::string&)> stepOn(bool (*step)(const char*, ClauseEnd, Record*))
{
    return [step](const std::string& text) {
        Record r;
        std::memset(static_cast<void*>(&r), 0x5A, sizeof r);
        return runStep(step, text, &r);
    };
}

class ThresholdTest : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(ThresholdTest, CountsWithEnoughValues)
{
    const ThresholdCase& c = GetParam();
    const std::string name = std::string(c.name) == "slot" ? "attrlist" : "text";
    if (c.needAtToken > 0) {
        EXPECT_FALSE(c.step(responsetest::clause(numbered(c.needAtToken), name)));
    }
    EXPECT_TRUE(c.step(responsetest::clause(numbered(c.needAtToken + 1), name)));
    // A clause without its closing bracket yields a single value, judged by
    // the clause-end threshold.
    EXPECT_EQ(c.step(name + "[\"v0\" \"v1\" \"v2\""), c.needAtEnd < 1);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ThresholdTest,
    ::testing::Values(
        ThresholdCase{"cartridge", 8, 15, stepOn(parseCartridgeData)},
        ThresholdCase{"volume", 5, 10, stepOn(parseVolumeData)}, ThresholdCase{"drive", 9, 18, stepOn(parseDriveData)},
        ThresholdCase{"dmdrive", 9, 16, stepOn(parseDMDriveData)},
        ThresholdCase{"drivemanager", 4, 4, stepOn(parseDMData)},
        ThresholdCase{"library", 9, 15, stepOn(parseLibraryData)}, ThresholdCase{"slot", 10, 10, stepOn(parseSlotData)},
        ThresholdCase{"task", 7, 10, stepOn(parseTaskData)}, ThresholdCase{"dca", 21, 21, stepOn(parseDCAData)},
        ThresholdCase{"cartridgegroup", 1, 1, stepOn(parseCartridgeGroupData)},
        ThresholdCase{"slotgroup", 1, 1, stepOn(parseSlotGroupData)},
        ThresholdCase{"application", 0, 0, stepOn(parseApplicationData)},
        ThresholdCase{"ai", 3, 3, stepOn(parseAiData)}, ThresholdCase{"cga", 2, 2, stepOn(parseCGAData)},
        ThresholdCase{"dga", 2, 2, stepOn(parseDGAData)}, ThresholdCase{"mount", 3, 2, stepOn(parseMountData)},
        ThresholdCase{"attribute", 1, 1, stepOn(parseAttributeData)},
        ThresholdCase{"attributedrive", 1, 1, stepOn(parseAttributeDataDrive)},
        ThresholdCase{"prsd5", 3, 4, stepOn(parsePRSD5Data)},
        ThresholdCase{"mountstats", 9, 9, stepOn(parseMountStatsData)},
        ThresholdCase{"unmountstats", 9, 9, stepOn(parseUnmountStatsData)},
        ThresholdCase{"auditstats", 3, 3, stepOn(parseAuditStatsData)},
        ThresholdCase{"ejectstats", 0, 0, stepOn(parseEjectStatsData)}),
    [](const ::testing::TestParamInfo<ThresholdCase>& info) { return std::string(info.param.name); });

std::vector<std::string> cartridgeValues()
{
    return {"PCL001",
            "LTO",
            "LIB1",
            "GRP",
            "APP",
            "2020-01-05-07.08.09.120000",
            "2021-02-06-08.09.10.0",
            "allocated",
            "17",
            "2",
            "TRUE",
            "2019-12-31-23.59.59.999999",
            "u1",
            "u2",
            "u3",
            "u4",
            "u5"};
}

TEST(CartridgeStepTest, FillsEveryField)
{
    zuldCartridge c;
    ASSERT_TRUE(runStep(parseCartridgeData, responsetest::clause(cartridgeValues()), &c));
    EXPECT_STREQ(c.pcl, "PCL001");
    EXPECT_STREQ(c.type, "LTO");
    EXPECT_STREQ(c.library, "LIB1");
    EXPECT_STREQ(c.group, "GRP");
    EXPECT_STREQ(c.application, "APP");
    EXPECT_STREQ(c.mountedlast, "2020-01-05-07:08:09.1200");
    EXPECT_STREQ(c.movedlast, "2021-02-06-08:09:10.0");
    EXPECT_EQ(c.state, ZULD_CS_ALLOCATED);
    EXPECT_EQ(c.nummounts, 17u);
    EXPECT_EQ(c.hasDup, 1);
    EXPECT_EQ(c.ejectPending, 1);
    EXPECT_STREQ(c.cartridgecreation, "2019-12-31-23:59:59.9999");
    EXPECT_STREQ(c.UserAttribute1, "u1");
    EXPECT_STREQ(c.UserAttribute3, "u3");
    EXPECT_STREQ(c.UserAttribute5, "u5");
}

TEST(CartridgeStepTest, StateWordsInTheirTestingOrder)
{
    struct Case {
        const char* value;
        zuldCartridgeState state;
    } cases[] = {{"Allocated", ZULD_CS_ALLOCATED},
                 {"allocatable", ZULD_CS_ALLOCATABLE},
                 {"DEFINED", ZULD_CS_DEFINED},
                 {"identified", ZULD_CS_IDENTIFIED},
                 {"definedXYZ", ZULD_CS_DEFINED},
                 {"alloc", ZULD_CS_UNKNOWN},
                 {"", ZULD_CS_UNKNOWN}};
    for (const auto& k : cases) {
        std::vector<std::string> v = cartridgeValues();
        v[7] = k.value;
        zuldCartridge c;
        ASSERT_TRUE(runStep(parseCartridgeData, responsetest::clause(v), &c));
        EXPECT_EQ(c.state, k.state) << k.value;
    }
}

TEST(CartridgeStepTest, DuplicatesAndEjectPending)
{
    struct Case {
        const char* volumes;
        const char* eject;
        int hasDup;
        int ejectPending;
    } cases[] = {{"1", "1", 0, 1}, {"2", "true", 1, 1}, {"0", "10", 0, 0}, {"x", "false", 0, 0}};
    for (const auto& k : cases) {
        std::vector<std::string> v = cartridgeValues();
        v[9] = k.volumes;
        v[10] = k.eject;
        zuldCartridge c;
        ASSERT_TRUE(runStep(parseCartridgeData, responsetest::clause(v), &c));
        EXPECT_EQ(c.hasDup, k.hasDup) << k.volumes;
        EXPECT_EQ(c.ejectPending, k.ejectPending) << k.eject;
    }
}

TEST(CartridgeStepTest, ValuesBeyondTheRecordAreSkippedAndFieldsBounded)
{
    std::vector<std::string> v = cartridgeValues();
    v[0] = std::string(40, 'P');
    v[12] = std::string(100, 'U');
    v.push_back("extra");
    v.push_back("more");
    zuldCartridge c;
    ASSERT_TRUE(runStep(parseCartridgeData, responsetest::clause(v), &c));
    EXPECT_EQ(std::string(c.pcl), std::string(16, 'P'));
    EXPECT_EQ(std::string(c.UserAttribute1), std::string(36, 'U'));
    EXPECT_STREQ(c.UserAttribute2, "u2");
}

TEST(CartridgeStepTest, ZeroesTheRecordFirst)
{
    zuldCartridge c;
    std::memset(&c, 'x', sizeof c);
    EXPECT_FALSE(runStep(parseCartridgeData, std::string("text[\"only\"]"), &c));
    EXPECT_STREQ(c.pcl, "only");
    EXPECT_STREQ(c.group, "");
    EXPECT_EQ(c.nummounts, 0u);
}

TEST(VolumeStepTest, NameOfAnyLengthBoundedToTheField)
{
    for (std::size_t len : {std::size_t{120}, std::size_t{300}}) {
        std::vector<std::string> v = {std::string(len, 'n'),
                                      "PCL1",
                                      "G",
                                      "A",
                                      "2020-01-05-07.08.09.0",
                                      "2020-01-04-07.08.09.0",
                                      "3",
                                      "a",
                                      "b",
                                      "c",
                                      "d",
                                      "e"};
        zuldVolume vol;
        ASSERT_TRUE(runStep(parseVolumeData, responsetest::clause(v), &vol));
        EXPECT_EQ(std::string(vol.name), std::string(len < 192 ? len : 192, 'n'));
        EXPECT_STREQ(vol.pcl, "PCL1");
        EXPECT_STREQ(vol.creationdate, "2020-01-04-07:08:09.0");
        EXPECT_EQ(vol.nummounts, 3u);
        EXPECT_STREQ(vol.UserAttribute5, "e");
    }
}

class TimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

const std::vector<unsigned char> SENSE = {0x70, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00,
                                          0x0A, 0x00, 0x00, 0x00, 0x00, 0x24, 0x00};

std::vector<std::string> driveValues(const std::string& statusTime, const std::string& status,
                                     const std::string& senseTime, const std::string& sense)
{
    return {"DRV1", "IBM", "3592", "SN1", "LIB1", "DG", "PCL1",     "LOADED", "false",   "True",
            "99",   "u1",  "u2",   "u3",  "u4",   "u5", statusTime, status,   senseTime, sense};
}

using DriveStepTest = TimeTest;

TEST_F(DriveStepTest, FillsFieldsTimesAndBlocks)
{
    std::vector<unsigned char> element(52, 0);
    element[2] = 0x09;
    element[12] = 'V';
    const auto v = driveValues("2020-01-05-07.08.09.7", base64(element), "2020-01-05-07.08.10.8", base64(SENSE));
    zuldDrive d;
    ASSERT_TRUE(runStep(parseDriveData, responsetest::clause(v), &d));
    EXPECT_STREQ(d.name, "DRV1");
    EXPECT_STREQ(d.serialnumber, "SN1");
    EXPECT_STREQ(d.pcl, "PCL1");
    EXPECT_EQ(d.loaded, 1);
    EXPECT_EQ(d.enabled, 1);
    EXPECT_EQ(d.broken, 1);
    EXPECT_EQ(d.nummounts, 99u);
    EXPECT_STREQ(d.UserAttribute4, "u4");
    EXPECT_EQ(d.statusTime.tv_sec, 1578208089);
    EXPECT_EQ(d.statusTime.tv_usec, 700000);
    EXPECT_EQ(d.senseTime.tv_sec, 1578208090);
    EXPECT_EQ(d.senseTime.tv_usec, 800000);
    EXPECT_EQ(d.es.status.access, 1u);
    EXPECT_EQ(d.es.status.full, 1u);
    EXPECT_EQ(d.es.status.volume[0], 'V');
    EXPECT_EQ(d.sd.sensedata.err_code, 0x70u);
    EXPECT_EQ(d.sd.sensedata.key, 5u);
    EXPECT_EQ(d.sd.sensedata.addlen, 10);
    EXPECT_EQ(d.sd.sensedata.asc, 0x24);
}

TEST_F(DriveStepTest, EmptyTimeMarksItsBlockAndSkipsTheValue)
{
    const auto v = driveValues("", base64(std::vector<unsigned char>(52, 0x41)), "2020-01-05-07.08.10.8", "");
    zuldDrive d;
    ASSERT_TRUE(runStep(parseDriveData, responsetest::clause(v), &d));
    EXPECT_EQ(d.statusTime.tv_sec, 0);
    EXPECT_EQ(d.statusTime.tv_usec, 0);
    EXPECT_STREQ(d.es.esmarker, "INVALID");
    EXPECT_EQ(d.senseTime.tv_sec, 1578208090);
    EXPECT_STREQ(d.sd.sdmarker, "INVALID");
}

TEST_F(DriveStepTest, FlagsReadTheirOwnWords)
{
    auto v = driveValues("", "", "", "");
    v[7] = "unloaded";
    v[8] = "true";
    v[9] = "false";
    zuldDrive d;
    ASSERT_TRUE(runStep(parseDriveData, responsetest::clause(v), &d));
    EXPECT_EQ(d.loaded, 0);
    EXPECT_EQ(d.enabled, 0);
    EXPECT_EQ(d.broken, 0);
}

// Decoding stops at the last whole group of three bytes that fits.
TEST_F(DriveStepTest, OverlongBlockIsCutToTheBlock)
{
    const auto v = driveValues("2020-01-05-07.08.09.7", base64(std::vector<unsigned char>(300, 0x11)),
                               "2020-01-05-07.08.09.7", base64(std::vector<unsigned char>(300, 0x22)));
    zuldDrive d;
    ASSERT_TRUE(runStep(parseDriveData, responsetest::clause(v), &d));
    EXPECT_EQ(d.es.status.resvd3[2], 0x11);
    EXPECT_EQ(d.es.status.resvd3[3], 0);
    EXPECT_EQ(d.sd.sensedata.vendor[107], 0x22);
    EXPECT_EQ(d.sd.sensedata.vendor[108], 0);
    EXPECT_EQ(d.sd.sensedata.resvd3, 0);
}

TEST_F(DriveStepTest, DriveManagerDriveMapsOntoTheDrive)
{
    std::vector<std::string> v = {"DM1",
                                  "host1",
                                  "h1",
                                  "DRV1",
                                  "IBM",
                                  "3592",
                                  "SN1",
                                  "LIB1",
                                  "DG",
                                  "PCL1",
                                  "loaded",
                                  "false",
                                  "true",
                                  "12",
                                  "",
                                  base64(std::vector<unsigned char>(52, 1)),
                                  "2020-01-05-07.08.10.8",
                                  base64(SENSE)};
    zuldDMDrive d;
    ASSERT_TRUE(runStep(parseDMDriveData, responsetest::clause(v), &d));
    EXPECT_STREQ(d.dmname, "DM1");
    EXPECT_STREQ(d.host, "host1");
    EXPECT_STREQ(d.handle, "h1");
    EXPECT_STREQ(d.driveattrs.name, "DRV1");
    EXPECT_STREQ(d.driveattrs.pcl, "PCL1");
    EXPECT_EQ(d.driveattrs.loaded, 1);
    EXPECT_EQ(d.driveattrs.enabled, 1);
    EXPECT_EQ(d.driveattrs.broken, 1);
    EXPECT_EQ(d.driveattrs.nummounts, 12u);
    EXPECT_STREQ(d.driveattrs.es.esmarker, "INVALID");
    EXPECT_EQ(d.driveattrs.senseTime.tv_sec, 1578208090);
    EXPECT_EQ(d.driveattrs.sd.sensedata.key, 5u);
    EXPECT_STREQ(d.driveattrs.UserAttribute1, "");
}

TEST(DriveManagerStepTest, SixTexts)
{
    zuldDriveManager m;
    ASSERT_TRUE(runStep(parseDMData, responsetest::clause({"DM", "DRV", "H", "HD", "soft", "hard"}), &m));
    EXPECT_STREQ(m.name, "DM");
    EXPECT_STREQ(m.drive, "DRV");
    EXPECT_STREQ(m.host, "H");
    EXPECT_STREQ(m.handle, "HD");
    EXPECT_STREQ(m.statesoft, "soft");
    EXPECT_STREQ(m.statehard, "hard");
}

TEST(SlotStepTest, TextsAndTheElementFlagsByte)
{
    struct Case {
        const char* flags;
        unsigned char uc;
    } cases[] = {{"0x29", 0x29}, {"0x109", 0x09}, {"041", 041}, {"5", 5}, {"", 0}, {"-1", 0xFF}};
    for (const auto& k : cases) {
        zuldSlot s;
        const std::string text = responsetest::clause(
            {"ID", "S1", "LIB", "LM", "B1", "SG", "storage", "C1", "PCL1", "skip9", "skip10", k.flags}, "attrlist");
        ASSERT_TRUE(runStep(parseSlotData, text, &s));
        EXPECT_STREQ(s.slotid, "ID");
        EXPECT_STREQ(s.slotName, "S1");
        EXPECT_STREQ(s.bay, "B1");
        EXPECT_STREQ(s.slotType, "storage");
        EXPECT_STREQ(s.cartridgePCL, "PCL1");
        EXPECT_EQ(s.ei.a.uc, k.uc) << k.flags;
    }
}

TEST(TaskStepTest, StatesTimesAndTexts)
{
    struct Case {
        const char* dstate;
        const char* pstate;
        taskDispatchState d;
        taskProcessState p;
    } cases[] = {
        {"dispatched", "mountpending", ZULD_TDS_DISPATCHED, ZULD_TPS_MOUNTPENDING},
        {"BLOCKED", "MountInProceXX", ZULD_TDS_BLOCKED, ZULD_TPS_MOUNTINPROCESS},
        {"other", "mounted", ZULD_TDS_UNKNOWN, ZULD_TPS_MOUNTED},
        {"", "unmountpending", ZULD_TDS_UNKNOWN, ZULD_TPS_UNMOUNTPENDING},
        {"", "unmountinproce", ZULD_TDS_UNKNOWN, ZULD_TPS_UNMOUNTINPROCESS},
        {"", "mountinproc", ZULD_TDS_UNKNOWN, ZULD_TPS_UNKNOWN},
        {"", "unmounted", ZULD_TDS_UNKNOWN, ZULD_TPS_UNKNOWN},
    };
    for (const auto& k : cases) {
        zuldTask t;
        const std::string text = responsetest::clause(
            {"TID", "7", k.dstate, k.pstate, "2020-01-05-07.08.09.0", "APP", "LIB", "DRV", "PCL", "", "HND", "CTID"});
        ASSERT_TRUE(runStep(parseTaskData, text, &t));
        EXPECT_EQ(t.dstate, k.d) << k.dstate;
        EXPECT_EQ(t.pstate, k.p) << k.pstate;
        EXPECT_STREQ(t.taskid, "TID");
        EXPECT_EQ(t.priority, 7);
        EXPECT_STREQ(t.dispatched, "2020-01-05-07:08:09.0");
        EXPECT_STREQ(t.cartpcl, "PCL");
        EXPECT_EQ(std::string(t.creationtime, sizeof t.creationtime), std::string(sizeof t.creationtime, '\0'));
        EXPECT_STREQ(t.handle, "HND");
        EXPECT_STREQ(t.clienttaskid, "CTID");
    }
}

TEST(DCAStepTest, MegabytesCountersAndTapeAlerts)
{
    std::vector<std::string> v = {"DRV",
                                  "PCL",
                                  "APP",
                                  "AI",
                                  "2020-01-05-07.08.09.0",
                                  "2020-01-05-08.08.09.0",
                                  "1048575",
                                  "3145728",
                                  "0x300000",
                                  "0",
                                  "0x10",
                                  "010",
                                  "1",
                                  "2",
                                  "3",
                                  "4",
                                  "5",
                                  "6",
                                  "7",
                                  "1",
                                  "10485760",
                                  "5242880",
                                  "3 20 64"};
    zuldDCA d;
    ASSERT_TRUE(runStep(parseDCAData, responsetest::clause(v), &d));
    EXPECT_STREQ(d.ai, "AI");
    EXPECT_STREQ(d.unmounted, "2020-01-05-08:08:09.0");
    EXPECT_EQ(d.MBTransferedFromHost, 0);
    EXPECT_EQ(d.MBWrittenToTape, 3);
    EXPECT_EQ(d.MBTransferedToHost, 3);
    EXPECT_EQ(d.MBReadFromTape, 0);
    EXPECT_EQ(d.ReadCompression, 16);
    EXPECT_EQ(d.WriteCompression, 8);
    EXPECT_EQ(d.HardReadErrorCount, 1);
    EXPECT_EQ(d.SoftReadErrorCount, 2);
    EXPECT_EQ(d.HardWriteErrorCount, 3);
    EXPECT_EQ(d.SoftWriteErrorCount, 4);
    EXPECT_EQ(d.NonMediumErrors, 5);
    EXPECT_EQ(d.LifetimeLoadCycles, 6);
    EXPECT_EQ(d.LifetimeCleaningCycles, 7);
    EXPECT_EQ(d.CleaningRequired, 1);
    EXPECT_EQ(d.NominalCapacity, 10);
    EXPECT_EQ(d.RemainingCapacity, 5);
    for (int i = 0; i < ZULD_TAPEALERT_FLAGS; ++i) {
        EXPECT_EQ(d.TapeAlertFlags[i], (i == 3 || i == 20) ? 1 : 0) << i;
    }
}

TEST(SmallRecordStepTest, GroupsApplicationsLinksMountsAttributes)
{
    zuldCartridgeGroup cg;
    ASSERT_TRUE(runStep(parseCartridgeGroupData, responsetest::clause({"CG", "5", "Yes"}), &cg));
    EXPECT_STREQ(cg.name, "CG");
    EXPECT_EQ(cg.priority, 5);
    EXPECT_EQ(cg.isScratchPool, 1);

    struct Direction {
        const char* value;
        int in;
        int out;
    } directions[] = {{"BOTH", 1, 1}, {"input", 1, 0}, {"Out", 0, 1}, {"none", 0, 0}};
    for (const auto& k : directions) {
        zuldSlotGroup sg;
        ASSERT_TRUE(runStep(parseSlotGroupData, responsetest::clause({"SG", "LIB", k.value}), &sg));
        EXPECT_STREQ(sg.libname, "LIB");
        EXPECT_EQ(sg.sgimport, k.in) << k.value;
        EXPECT_EQ(sg.sgexport, k.out) << k.value;
    }

    zuldApplication app;
    ASSERT_TRUE(runStep(parseApplicationData, responsetest::clause({"APP", "TRUE"}), &app));
    EXPECT_STREQ(app.name, "APP");
    EXPECT_EQ(app.disabled, 1);

    struct Privilege {
        const char* value;
        zuldAiPrivilege privilege;
    } privileges[] = {{"administrator", ZULD_PRIVILEGE_ADMIN},
                      {"Standard", ZULD_PRIVILEGE_STANDARD},
                      {"ADMIN", ZULD_PRIVILEGE_STANDARD}};
    for (const auto& k : privileges) {
        zuldAi ai;
        ASSERT_TRUE(runStep(parseAiData, responsetest::clause({"AI", "APP", "false", k.value, "4"}), &ai));
        EXPECT_STREQ(ai.app, "APP");
        EXPECT_EQ(ai.disabled, 0);
        EXPECT_EQ(ai.privilege, k.privilege) << k.value;
        EXPECT_EQ(ai.priority, 4);
    }

    zuldCGA cga;
    ASSERT_TRUE(runStep(parseCGAData, responsetest::clause({"ID1", "CG", "APP", "3"}), &cga));
    EXPECT_STREQ(cga.id, "ID1");
    EXPECT_STREQ(cga.cgName, "CG");
    EXPECT_EQ(cga.priority, 3);
    zuldDGA dga;
    ASSERT_TRUE(runStep(parseDGAData, responsetest::clause({"ID2", "DG", "APP", "9"}), &dga));
    EXPECT_STREQ(dga.dgName, "DG");
    EXPECT_STREQ(dga.app, "APP");
    EXPECT_EQ(dga.priority, 9);

    zuldMount m;
    ASSERT_TRUE(runStep(parseMountData, responsetest::clause({"ML1", "DRV", "HND", "VOL"}), &m));
    EXPECT_STREQ(m.mlid, "ML1");
    EXPECT_STREQ(m.drive, "DRV");
    EXPECT_STREQ(m.handle, "HND");
    EXPECT_STREQ(m.volume, "VOL");
    EXPECT_STREQ(m.library, "");

    zuldAttributeFromCartridges ac;
    const std::string longData(3000, 'd');
    ASSERT_TRUE(runStep(parseAttributeData, responsetest::clause({"PCL1", longData}), &ac));
    EXPECT_STREQ(ac.pcl, "PCL1");
    EXPECT_EQ(std::string(ac.attrdata), std::string(2048, 'd'));
    zuldAttributeFromDrives ad;
    ASSERT_TRUE(runStep(parseAttributeDataDrive, responsetest::clause({std::string(300, 'n'), "x"}), &ad));
    EXPECT_EQ(std::string(ad.drivename), std::string(255, 'n'));
    EXPECT_STREQ(ad.attrdata, "x");

    zuldPRSD5 p;
    ASSERT_TRUE(runStep(parsePRSD5Data,
                        responsetest::clause({"PCL1", "2020-01-05-07.08.09.0", "2020-01-06-07.08.09.0", "4",
                                              "2019-01-05-07.08.09.0", "seq"}),
                        &p));
    EXPECT_STREQ(p.movedlast, "2020-01-06-07:08:09.0");
    EXPECT_EQ(p.nummounts, 4u);
    EXPECT_STREQ(p.cartridgecreation, "2019-01-05-07:08:09.0");
    EXPECT_STREQ(p.UserAttribute2, "seq");
}

TEST(StatisticsStepTest, ValuesToFieldsInTheirOrder)
{
    zuldStatsMount m;
    ASSERT_TRUE(runStep(
        parseMountStatsData,
        responsetest::clause({"1", "2", "3", "4", "5", "6", "2020-01-05-07.08.09.0", "0x8", "9", "10", "011"}), &m));
    EXPECT_EQ(m.maxNumberDrivesMounted, 1);
    EXPECT_EQ(m.avgPendingMountRequests, 6);
    EXPECT_STREQ(m.timeOfLastMount, "2020-01-05-07:08:09.0");
    EXPECT_EQ(m.totalNumberMountRequests, 8);
    EXPECT_EQ(m.maxMountTime, 9);
    EXPECT_EQ(m.avgMountTime, 9);

    zuldStatsUnmount u;
    ASSERT_TRUE(runStep(
        parseUnmountStatsData,
        responsetest::clause({"1", "2", "3", "4", "5", "6", "7", "8", "9", "2020-01-05-07.08.09.0", "11"}), &u));
    EXPECT_EQ(u.maxUnmountTime, 1);
    EXPECT_EQ(u.avgUnmountTime, 3);
    EXPECT_EQ(u.maxTimeMounted, 4);
    EXPECT_EQ(u.avgTimeMounted, 6);
    EXPECT_EQ(u.maxPendingUnmounts, 7);
    EXPECT_EQ(u.avgPendingUnmounts, 9);
    EXPECT_STREQ(u.timeOfLastUnmount, "2020-01-05-07:08:09.0");
    EXPECT_EQ(u.totalNumberUnmounts, 11);

    zuldStatsAudit a;
    ASSERT_TRUE(runStep(parseAuditStatsData, responsetest::clause({"1", "2", "3", "2020-01-05-07.08.09.0", "5"}), &a));
    EXPECT_EQ(a.minAuditTime, 2);
    EXPECT_STREQ(a.timeOfLastAudit, "2020-01-05-07:08:09.0");
    EXPECT_EQ(a.totalNumberAudits, 5);

    zuldStatsEjectK48 e;
    ASSERT_TRUE(runStep(parseEjectStatsData, responsetest::clause({"0x20", "2020-01-05-07.08.09.0"}), &e));
    EXPECT_EQ(e.numberOfEjects, 32);
    EXPECT_STREQ(e.timeOfLastEject, "2020-01-05-07:08:09.0");
}

} // namespace
