/*
 * Sends move requests as text to a service built over a small fixture, then checks the answer and
 * what a follow-up show request reports about cartridge P1. Each test builds its own
 * ServiceUnderTest, so no state passes between tests. Within a test the requests share one
 * catalogue, and later expectations rest on the moves before them.
 */
#include "CatalogueTesting.h"

#include <gtest/gtest.h>

namespace catalogue {
namespace {

// P1 sits in A01 and P3 in drive D1. FULL has a single slot, F01, which P2 already holds, and X01
// is the one slot of the outward group. The refusals further down depend on exactly this
// occupancy, so a new slot or cartridge here can change their message ids.
const char* const fixture = "Library LibraryName=L1\n"
                            "Library LibraryName=L2\n"
                            "SlotGroup SlotGroupName=STORE LibraryName=L1\n"
                            "SlotGroup SlotGroupName=EXPORT LibraryName=L1 Direction=out\n"
                            "SlotGroup SlotGroupName=FULL LibraryName=L1\n"
                            "Cartridge CartridgePCL=P1 LibraryName=L1\n"
                            "Cartridge CartridgePCL=P2 LibraryName=L1\n"
                            "Cartridge CartridgePCL=P3 LibraryName=L1\n"
                            "Slot SlotName=A02 LibraryName=L1 SlotGroupName=STORE\n"
                            "Slot SlotName=A01 LibraryName=L1 SlotGroupName=STORE CartridgePCL=P1\n"
                            "Slot SlotName=X01 LibraryName=L1 SlotGroupName=EXPORT\n"
                            "Slot SlotName=F01 LibraryName=L1 SlotGroupName=FULL CartridgePCL=P2\n"
                            "Drive DriveName=D1 LibraryName=L1 CartridgePCL=P3\n";

const char* const where = R"(Slot."SlotName" Cartridge."EjectPending")";
const char* const p1 = R"(streq(Cartridge."CartridgePCL" "P1"))";

TEST(Move, IntoAnExportGroupAndBack)
{
    ServiceUnderTest s(fixture);
    EXPECT_EQ(s.ask(R"(move task["T"] cart ["P1" "7140" "Side 1"] toslotgroup["EXPORT"];)"),
              (std::vector<std::string>{acceptedFor(), successWith()}));
    EXPECT_EQ(s.show(where, p1), R"(text["X01" "true"])");
    // Taking the eject back puts it into the first free storage slot.
    EXPECT_EQ(s.final(R"(move task["T"] cart ["P1" "7140" "Side 1"] toslotgroup["STORE"];)"), successWith());
    // Both STORE slots are free by now and the fixture lists A02 first, so the expected A01 shows
    // that listing order does not decide.
    EXPECT_EQ(s.show(where, p1), R"(text["A01" "false"])");
}

TEST(Move, FromSlotToSlot)
{
    ServiceUnderTest s(fixture);
    EXPECT_EQ(s.final(R"(move task["T"] library["L1" "A01" "A02"];)"), successWith());
    EXPECT_EQ(s.show(where, p1), R"(text["A02" "false"])");
    std::string moved = s.show(R"(Cartridge."CartridgeTimeMovedLast")", p1);
    // The time of the move differs on each run, so just the start of the answer is compared. A
    // search backwards from position 0 can match at the very beginning or not at all.
    EXPECT_EQ(moved.rfind(R"(text["20)", 0), 0u) << moved;
}

TEST(Move, Refusals)
{
    ServiceUnderTest s(fixture);
    struct Case {
        const char* request;
        const char* id;
    };
    // Names the catalogue does not know give VRZ1401E, and requests lacking a source or a target
    // give VRZ1402E. The other ids tell which state forbids the move: no free slot in FULL, P3 in
    // a drive, A02 empty, or F01 taken.
    for (const Case& c : {
             Case{R"(move task["T"] cart ["P1" "7140" "Side 1"] toslotgroup["FULL"];)", "VRZ2904E"},
             Case{R"(move task["T"] cart ["P1" "7140" "Side 1"] toslotgroup["NONE"];)", "VRZ1401E"},
             Case{R"(move task["T"] cart ["P3" "7140" "Side 1"] toslotgroup["STORE"];)", "VRZ1003E"},
             Case{R"(move task["T"] cart ["P9" "7140" "Side 1"] toslotgroup["STORE"];)", "VRZ1401E"},
             Case{R"(move task["T"] library["L1" "A02" "X01"];)", "VRZ1016E"},
             Case{R"(move task["T"] library["L1" "A01" "F01"];)", "VRZ1015E"},
             Case{R"(move task["T"] library["L1" "A01" "Z99"];)", "VRZ1401E"},
             Case{R"(move task["T"] library["L3" "A01" "A02"];)", "VRZ1401E"},
             Case{R"(move task["T"] library["L1" "A01"];)", "VRZ1402E"},
             Case{R"(move task["T"] toslotgroup["STORE"];)", "VRZ1402E"},
         })
        EXPECT_EQ(messageId(s.final(c.request)), c.id) << c.request;
    // The refused requests all ran on one service, so P1 still in A01 with no eject pending shows
    // that none of them left a partial change.
    EXPECT_EQ(s.show(where, p1), R"(text["A01" "false"])");
}

} // namespace
} // namespace catalogue
