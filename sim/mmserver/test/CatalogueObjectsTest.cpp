/*
 * Creates and deletes catalogue objects by request text and reads the result back with show
 * requests. The create tests check values given by the client, values filled in by default, and
 * refusals. The delete tests check which objects a match clause selects, what remains afterwards,
 * and which cartridges must stay. Each test loads the fixture into a new service, while the
 * requests inside one test build on each other.
 */
#include "CatalogueTesting.h"

#include <gtest/gtest.h>

namespace catalogue {
namespace {

// The instance names probe the edges of a name pattern: inst, inst:1 and inst:2x belong together,
// instance merely begins alike, and a second inst belongs to OTHER. The cartridges cover three
// situations: P1 is in a slot without a volume, P2 is in a slot with volume V2, and P3 is in a
// drive.
const char* const fixture = "Library LibraryName=L1\n"
                            "Application ApplicationName=APP\n"
                            "Application ApplicationName=OTHER\n"
                            "Ai AiName=inst ApplicationName=APP\n"
                            "Ai AiName=inst:1 ApplicationName=APP\n"
                            "Ai AiName=inst:2x ApplicationName=APP\n"
                            "Ai AiName=instance ApplicationName=APP\n"
                            "Ai AiName=inst ApplicationName=OTHER\n"
                            "CartridgeGroup CartridgeGroupName=0x100\n"
                            "Cartridge CartridgePCL=P1 LibraryName=L1\n"
                            "Cartridge CartridgePCL=P2 LibraryName=L1\n"
                            "Cartridge CartridgePCL=P3 LibraryName=L1\n"
                            "Slot SlotName=A01 LibraryName=L1 CartridgePCL=P1\n"
                            "Slot SlotName=A02 LibraryName=L1 CartridgePCL=P2\n"
                            "Drive DriveName=D1 LibraryName=L1 CartridgePCL=P3\n"
                            "Volume VolumeName=V2 CartridgePCL=P2\n";

// The creators of the client API, as they write their requests.
TEST(Create, TheObjectsOfTheCreators)
{
    ServiceUnderTest s(fixture);
    // The order of the requests matters for reading them: the instance and the two links name the
    // application NEW, the drive group DG and the cartridge group 0x200, which the requests before
    // them create.
    for (
        const char* request : {
            R"(create task["T"] type[CartridgeGroup] set["CartridgeGroupName" "0x200"] set["IsScratchPool" "true"] set["CartridgeGroupPriority" "1000"];)",
            R"(create task["T"] type[DriveGroup] set["DriveGroupName" "DG"] set["DriveGroupPriority" "0"];)",
            R"(create task["T"] type[Application] set["ApplicationName" "NEW"];)",
            R"(create task["T"] type[Ai] set["AIName" "a1"] set["Privilege" "Administrator"] set["ApplicationName" "NEW"];)",
            R"(create task["T"] type[DriveGroupApplication] set["DriveGroupName" "DG"] set["ApplicationName" "NEW"];)",
            R"(create task["T"] type[CartridgeGroupApplication] set["CartridgeGroupName" "0x200" ] set["ApplicationName" "NEW"];)",
        })
        EXPECT_EQ(s.ask(request), (std::vector<std::string>{acceptedFor(), successWith()})) << request;
    // A flag sent as "true" is reported as "yes" for IsScratchPool, so the catalogue answers with
    // its own spelling and not with the client's text.
    EXPECT_EQ(
        s.show(
            R"(CartridgeGroup."CartridgeGroupName" CartridgeGroup."CartridgeGroupPriority" CartridgeGroup."IsScratchPool")",
            R"(streq(CartridgeGroup."CartridgeGroupName" "0x200"))"),
        R"(text["0x200" "1000" "yes"])");
    EXPECT_EQ(s.show(R"(DriveGroup."DriveGroupPriority")", R"(streq(DriveGroup."DriveGroupName" "DG"))"),
              R"(text["0"])");
    // The request wrote AIName and the report asks for AiName, so attribute names match in either
    // case. AiDisabled and DefaultPriority were not in the request; "false" and "50" are their
    // defaults.
    EXPECT_EQ(s.show(R"(Ai."AiName" Ai."ApplicationName" Ai."AiDisabled" Ai."Privilege" Ai."DefaultPriority")",
                     R"(streq(Ai."ApplicationName" "NEW"))"),
              R"(text["a1" "NEW" "false" "Administrator" "50"])");
    // Links get identifiers of their own.
    std::string links =
        s.show(R"(CartridgeGroupApplication."CartridgeGroupApplicationId" CartridgeGroupApplication."ApplicationName")",
               R"(streq(CartridgeGroupApplication."CartridgeGroupName" "0x200"))");
    // The request gives the link no identifier, so the test holds the generated one to its prefix
    // CGA and leaves the rest open.
    EXPECT_EQ(links.rfind(R"(text["CGA)", 0), 0u) << links;
    EXPECT_NE(links.find(R"("NEW"])"), std::string::npos) << links;
}

TEST(Create, Refusals)
{
    ServiceUnderTest s(fixture);
    struct Case {
        const char* request;
        const char* id;
    };
    // A name already in use gives VRZ1302E, and a cartridge in an unknown group gives VRZ1002E.
    // VRZ1402E covers the requests that cannot be carried out as written: no name, no type, an
    // unknown type such as Tape, or a type clients may not create, such as Partition or Task.
    for (const Case& c : {
             Case{R"(create task["T"] type[CartridgeGroup] set["CartridgeGroupName" "0x100"];)", "VRZ1302E"},
             Case{R"(create task["T"] type[CartridgeGroup] set["CartridgeGroupPriority" "5"];)", "VRZ1402E"},
             Case{R"(create task["T"] type[Partition] set["CartridgeId" "x"];)", "VRZ1402E"},
             Case{R"(create task["T"] type[Task] set["ClientTaskId" "x"];)", "VRZ1402E"},
             Case{R"(create task["T"] type[Tape] set["Name" "x"];)", "VRZ1402E"},
             Case{R"(create task["T"] set["ApplicationName" "x"];)", "VRZ1402E"},
             Case{R"(create task["T"] type[Cartridge] set["CartridgePCL" "P9"] set["CartridgeGroupName" "none"];)",
                  "VRZ1002E"},
         })
        EXPECT_EQ(messageId(s.final(c.request)), c.id) << c.request;
}

TEST(Delete, ApplicationsInstancesAndLinks)
{
    ServiceUnderTest s(fixture);
    // zuldDeleteAi removes the instance and its numbered instances only.
    EXPECT_EQ(
        s.final(
            R"(delete task["T"] type[Ai] match[and(or(regex("^inst(:[0-9].*)?$" AI."AIName" )) streq(AI."ApplicationName" "APP"))];)"),
        successWith());
    // An empty pattern matches every name, so this lists all that is left. inst:2x is gone too,
    // because the pattern demands a digit only directly after the colon and lets anything follow.
    // The inst of OTHER stays because the delete also compared the application.
    EXPECT_EQ(s.show(R"(Ai."AiName" Ai."ApplicationName")", R"(regex("" Ai."AiName"))"),
              R"(text["instance" "APP"] text["inst" "OTHER"])");
    EXPECT_EQ(s.final(R"(delete task["T"] type[Application] match[or(streq(Application."ApplicationName" "APP"))];)"),
              successWith());
    EXPECT_EQ(s.show(R"(Application."ApplicationName")", R"(regex("" Application."ApplicationName"))"),
              R"(text["OTHER"])");
    // The same delete sent twice is refused the second time: a match that selects nothing is an
    // error for delete, not an empty success.
    EXPECT_EQ(messageId(s.final(
                  R"(delete task["T"] type[Application] match[or(streq(Application."ApplicationName" "APP"))];)")),
              "VRZ1401E");
}

// zuldDeleteCartridge sends three deletes: slot, partition, cartridge.
TEST(Delete, ACartridgeLeavesItsSlotThenTheCatalogue)
{
    ServiceUnderTest s(fixture);
    std::vector<std::string> finals;
    // All three requests select by the cartridge's name, even when the type to delete is Slot or
    // Partition, so the match has to reach those objects through their cartridge.
    for (const char* type : {"Slot", "Partition", "Cartridge"})
        finals.push_back(s.final(std::string("delete task[\"T\"] type[") + type +
                                 "] match[streq(Cartridge.\"CartridgePCL\" \"P1\")];"));
    EXPECT_EQ(finals, (std::vector<std::string>{successWith(), successWith(), successWith()}));
    // Deleting the type Slot with this match does not remove A01 itself. The slot stays in the
    // catalogue, loses its cartridge and is reported as unoccupied.
    EXPECT_EQ(s.show(R"(Slot."SlotName" Slot."CartridgePCL" Slot."SlotOccupied")", R"(streq(Slot."SlotName" "A01"))"),
              R"(text["A01" "" "false"])");
    EXPECT_EQ(s.show(R"(Cartridge."CartridgePCL")", R"(regex("" Cartridge."CartridgePCL"))"),
              R"(text["P2"] text["P3"])");
}

TEST(Delete, CartridgesInUseOrWithVolumesStay)
{
    ServiceUnderTest s(fixture);
    // P2 is refused because volume V2 is on it, although it rests in a slot.
    EXPECT_EQ(messageId(s.final(R"(delete task["T"] type[Cartridge] match[streq(Cartridge."CartridgePCL" "P2")];)")),
              "VRZ1204E");
    // P3 has no volume but is in drive D1, which gives the same VRZ1003E that a move of a loaded
    // cartridge gets.
    EXPECT_EQ(messageId(s.final(R"(delete task["T"] type[Cartridge] match[streq(Cartridge."CartridgePCL" "P3")];)")),
              "VRZ1003E");
    EXPECT_EQ(messageId(s.final(R"(delete task["T"] type[Cartridge] match[streq(Cartridge."CartridgePCL" "P9")];)")),
              "VRZ1401E");
    // Mount is not a type that clients may delete, so this fails on the type and not on the match.
    EXPECT_EQ(messageId(s.final(R"(delete task["T"] type[Mount] match[streq(Mount."DriveName" "D1")];)")), "VRZ1402E");
    // A count of three confirms that the refused deletes removed nothing.
    EXPECT_EQ(s.data(R"(show task["T"] reportmode[number] report[Cartridge."CartridgePCL"];)"), R"(text["3"])");
}

} // namespace
} // namespace catalogue
