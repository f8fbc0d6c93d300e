/*
 * Runs match and order clauses through the parser and then through select on a small catalogue,
 * with Cartridge as the driving kind, and compares the PCLs of the rows that come back. The match
 * cases share one catalogue that is loaded once for the suite, so no case may change it. The order
 * test loads its own copy of the same fixture.
 */
#include "MatchEvaluator.h"

#include "CatalogueFixture.h"
#include "CatalogueQuery.h"

#include <gtest/gtest.h>

namespace catalogue {
namespace {

// Three cartridges: ABC001 in slot S1 with volume V1, ABC002 in drive D1
// without a volume, XYZ001 in the other library with volume V2.
std::string fixture()
{
    // The mount counts 12, 9 and 100 sort differently as numbers and as texts, which the
    // comparison and order cases rely on. The Note of ABC002 is exactly maxRegexSubject long and
    // that of XYZ001 one character longer, one on each side of the bound. G2 has only the empty
    // slot S2, so no cartridge is related to it.
    return "Library LibraryName=L1 LMName=LM1\n"
           "Library LibraryName=L2 LMName=LM2 LMStateHard=offline\n"
           "CartridgeGroup CartridgeGroupName=0x100\n"
           "CartridgeGroup CartridgeGroupName=0x200\n"
           "SlotGroup SlotGroupName=G1 LibraryName=L1\n"
           "SlotGroup SlotGroupName=G2 LibraryName=L1\n"
           "Cartridge CartridgePCL=ABC001 LibraryName=L1 CartridgeGroupName=0x100 CartridgeNumberMounts=12 "
           "UserAttribute1=mark\n"
           "Cartridge CartridgePCL=ABC002 LibraryName=L1 CartridgeGroupName=0x100 CartridgeNumberMounts=9 +Note=" +
           std::string(maxRegexSubject, 'a') +
           "\n"
           "Cartridge CartridgePCL=XYZ001 LibraryName=L2 CartridgeGroupName=0x200 CartridgeNumberMounts=100 +Note=" +
           std::string(maxRegexSubject + 1, 'a') +
           "\n"
           "Slot SlotName=S1 LibraryName=L1 SlotGroupName=G1 CartridgePCL=ABC001\n"
           "Slot SlotName=S2 LibraryName=L1 SlotGroupName=G2\n"
           "Drive DriveName=D1 LibraryName=L1 CartridgePCL=ABC002\n"
           "Volume VolumeName=V1 CartridgePCL=ABC001\n"
           "Volume VolumeName=V2 CartridgePCL=XYZ001\n";
}

// The name becomes part of the test's name, so it must be unique in the list and made of letters
// and digits. An empty cartridges text means that nothing matches.
struct Case {
    const char* name; // of the test case
    const char* match;
    const char* cartridges; // the PCLs that match, in catalogue order
};

class CartridgesMatching : public ::testing::TestWithParam<Case> {
protected:
    // Runs once before the first case, not once for each, so the fixture is parsed a single time.
    static void SetUpTestSuite()
    {
        cat_ = new Catalogue;
        loadFixture(*cat_, fixture(), "eval.cat");
    }
    // Runs after the last case; the suite owns the catalogue through the plain pointer and must
    // delete it here.
    static void TearDownTestSuite()
    {
        delete cat_;
        cat_ = nullptr;
    }

    // Parses the clause, selects with it and joins the PCLs with blanks in the order of the rows.
    // A clause that does not parse throws and fails the case.
    static std::string matching(const std::string& clause)
    {
        // The query keeps only the address of this expression, so it must live until select has
        // returned.
        Expr match = parseMatch(clause);
        Query q;
        q.driver = Cartridge;
        q.match = &match;
        std::string out;
        for (const Row& row : select(*cat_, q))
            out += (out.empty() ? "" : " ") + cat_->text(*row[Cartridge], "CartridgePCL");
        return out;
    }

    // Static because the set-up and tear-down of a suite are static and have no test object to
    // work on.
    static Catalogue* cat_;
};

Catalogue* CartridgesMatching::cat_ = nullptr;

TEST_P(CartridgesMatching, Match)
{
    EXPECT_EQ(matching(GetParam().match), GetParam().cartridges) << GetParam().match;
}

// Against "10", numgt keeps 12 and 100 but drops 9, while strgt keeps all three, since "12", "9"
// and "100" each sort after "10" as texts. A numeric comparison with a text such as a PCL is false
// and no error. With a missing volume streq and strne are both false, so ABC002 appears in neither
// result; an empty and holds for every cartridge, an empty or for none.
INSTANTIATE_TEST_SUITE_P(
    Conditions, CartridgesMatching,
    ::testing::Values(
        Case{"StreqPcl", R"(streq(Cartridge."CartridgePCL" "ABC001"))", "ABC001"},
        Case{"StreqOperandsSwapped", R"(streq("ABC001" Cartridge."CartridgePCL"))", "ABC001"},
        Case{"StrneGroup", R"(strne(Cartridge."CartridgeGroupName" "0x100"))", "XYZ001"},
        Case{"RegexPrefix", R"(regex("^ABC" Cartridge."CartridgePCL"))", "ABC001 ABC002"},
        Case{"RegexLowerCaseNames", R"(regex("00[12]$" cartridge."cartridgepcl"))", "ABC001 ABC002 XYZ001"},
        Case{"TwoConditionsBothHold", R"(regex("^X" Cartridge."CartridgePCL") regex("1$" Cartridge."CartridgePCL"))",
             "XYZ001"},
        Case{"IsAttr", R"(isattr(Cartridge."UserAttribute1"))", "ABC001"},
        Case{"NotIsAttr", R"(not(isattr(Cartridge."UserAttribute1")))", "ABC002 XYZ001"},
        // Numbers compare as numbers, texts as texts.
        Case{"NumgtAsNumbers", R"(numgt(Cartridge."CartridgeNumberMounts" "10"))", "ABC001 XYZ001"},
        Case{"StrgtAsTexts", R"(strgt(Cartridge."CartridgeNumberMounts" "10"))", "ABC001 ABC002 XYZ001"},
        Case{"Numle", R"(numle(Cartridge."CartridgeNumberMounts" "12"))", "ABC001 ABC002"},
        Case{"NumeqOnText", R"(numeq(Cartridge."CartridgePCL" "1"))", ""},
        Case{"Strlt", R"(strlt(Cartridge."CartridgePCL" "ABC002"))", "ABC001"},
        Case{"Strge", R"(strge(Cartridge."CartridgePCL" "ABC002"))", "ABC002 XYZ001"},
        // Related objects of other kinds.
        Case{"RelatedVolume", R"(streq(Volume."VolumeName" "V2"))", "XYZ001"},
        Case{"RelatedSlot", R"(streq(Slot."SlotName" "S1"))", "ABC001"},
        Case{"RelatedDrive", R"(streq(Drive."DriveName" "D1"))", "ABC002"},
        Case{"RelatedLibrary", R"(streq(Library."LMName" "LM1"))", "ABC001 ABC002"},
        Case{"LibraryManagerView", R"(strne(LM."LMStateHard" "ready"))", "XYZ001"},
        Case{"RelatedSlotGroup", R"(streq(SlotGroup."SlotGroupName" "G1"))", "ABC001"},
        Case{"EmptySlotGroup", R"(streq(SlotGroup."SlotGroupName" "G2"))", ""},
        Case{"SameIdOfSlot", R"(streq(Cartridge."CartridgeID" Slot."CartridgeID"))", "ABC001"},
        Case{
            "PartitionView",
            R"(and(streq(Cartridge."CartridgeID" Partition."CartridgeID") streq(Partition."PartitionAllocatable" "true")))",
            "ABC002"},
        Case{"OrOfRelated", R"(or(streq(Volume."VolumeName" "V1") streq(Drive."DriveName" "D1")))", "ABC001 ABC002"},
        // A missing related object makes a comparison false either way.
        Case{"MissingVolumeStreq", R"(streq(Volume."VolumeName" ""))", ""},
        Case{"MissingVolumeStrne", R"(strne(Volume."VolumeName" "V1"))", "XYZ001"},
        Case{"EmptyAnd", R"(and())", "ABC001 ABC002 XYZ001"}, Case{"EmptyOr", R"(or())", ""},
        // Values longer than the bound never match.
        Case{"LongestValueMatches", R"(regex("^(a|b)*$" Cartridge."Note"))", "ABC002"},
        Case{"LongerValueNeverMatches", R"(regex("(a*)*b" Cartridge."Note"))", ""}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(MatchEvaluator, OrderKeysCompareNumbersAndTexts)
{
    Catalogue cat;
    loadFixture(cat, fixture(), "eval.cat");
    // No match is set, so all three cartridges come back and only their order is under test.
    auto order = [&](const std::string& clause) {
        Query q;
        q.driver = Cartridge;
        q.order = parseOrder(clause);
        std::string out;
        for (const Row& row : select(cat, q))
            out += (out.empty() ? "" : " ") + cat.text(*row[Cartridge], "CartridgePCL");
        return out;
    };
    // As numbers 9 < 12 < 100; as texts in the next check "100" < "12" < "9", which turns the
    // order around.
    EXPECT_EQ(order(R"(numlohi(Cartridge."CartridgeNumberMounts"))"), "ABC002 ABC001 XYZ001");
    EXPECT_EQ(order(R"(strlohi(Cartridge."CartridgeNumberMounts"))"), "XYZ001 ABC001 ABC002");
    EXPECT_EQ(order(R"(numhilo(Cartridge."CartridgeNumberMounts"))"), "XYZ001 ABC001 ABC002");
    // The second key decides only where the first is equal: ABC001 and ABC002 share group 0x100
    // and come in descending PCL order, and XYZ001 in 0x200 stays behind them.
    EXPECT_EQ(order(R"(strlohi(Cartridge."CartridgeGroupName")strhilo(Cartridge."CartridgePCL"))"),
              "ABC002 ABC001 XYZ001");
    // A missing value sorts first.
    EXPECT_EQ(order(R"(strhilo(Volume."VolumeName"))"), "XYZ001 ABC001 ABC002");
}

} // namespace
} // namespace catalogue
