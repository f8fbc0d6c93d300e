/*
 * Calls select directly on a loaded Catalogue, without a service or request text around it, and
 * checks which rows come back and in what order. A Query names the driving type, and may add a
 * match, a projection, an order and a range. The tests turn the rows into short strings of object
 * keys so that a whole result compares in one line. One last test checks that an oversized join is
 * refused.
 */
#include "CatalogueQuery.h"

#include "CatalogueFixture.h"

#include <gtest/gtest.h>

namespace catalogue {
namespace {

const char* const fixture = "Library LibraryName=L1\n"
                            "Library LibraryName=L2\n"
                            "Drive DriveName=D1 LibraryName=L1\n"
                            "Drive DriveName=D2 LibraryName=L1\n"
                            "Drive DriveName=D3 LibraryName=L2\n"
                            "DM DMName=M1 DriveName=D1 DMHost=h1\n"
                            "DM DMName=M2 DriveName=D2 DMHost=h2\n";

class Select : public ::testing::Test {
protected:
    void SetUp() override { loadFixture(cat, fixture, "q.cat"); }

    // The key of each selected row's objects of the given kinds.
    std::string names(const Query& q, std::vector<int> kinds)
    {
        std::string out;
        for (const Row& row : select(cat, q)) {
            std::string one;
            // A row is indexed by object type and holds a null pointer where no related object
            // exists, which is printed as "-". Keys of one row are joined by "+" and rows by a
            // space, as in "D2+M2 D3+-".
            for (int k : kinds)
                one += (one.empty() ? "" : "+") +
                       (row[k] != nullptr ? cat.text(*row[k], typeSpec(k).key) : std::string("-"));
            out += (out.empty() ? "" : " ") + one;
        }
        return out;
    }

    Catalogue cat;
};

TEST_F(Select, OneResultPerDistinctProjection)
{
    Expr match = parseMatch(R"(streq(Drive."LibraryName" "L1"))");
    Query q;
    q.driver = Library;
    // The query keeps just the address of the match, so the expression has to outlive each select
    // that uses it.
    q.match = &match;
    // Two drives satisfy the match, yet L1 appears once, since without a projection both
    // combinations reduce to the same library.
    EXPECT_EQ(names(q, {Library}), "L1");
    q.projection = {Library, Drive};
    EXPECT_EQ(names(q, {Library, Drive}), "L1+D1 L1+D2");
}

TEST_F(Select, RelatedObjectsThatAreMissingStayEmpty)
{
    Query q;
    q.driver = Drive;
    q.projection = {Drive, DriveManager};
    // D3 has no drive manager and still gets a row; a missing partner does not drop the driving
    // object.
    EXPECT_EQ(names(q, {Drive, DriveManager}), "D1+M1 D2+M2 D3+-");
}

TEST_F(Select, OrderThenRange)
{
    Query q;
    q.driver = Drive;
    q.order = parseOrder(R"(strhilo(Drive."DriveName"))");
    struct Case {
        long long first, last;
        const char* drives;
    };
    // Positions count from 1 and both ends are included, so 2..3 of "D3 D2 D1" gives "D2 D1". A
    // start below 1 is cut to the beginning, and a range past the end or with its ends reversed
    // gives no rows.
    for (const Case& c : {Case{1, 10, "D3 D2 D1"}, Case{2, 3, "D2 D1"}, Case{1, 1, "D3"}, Case{5, 7, ""},
                          Case{-1, 1, "D3"}, Case{3, 2, ""}}) {
        q.range = Range{c.first, c.last};
        EXPECT_EQ(names(q, {Drive}), c.drives) << c.first << ".." << c.last;
    }
}

TEST(SelectOrder, ARangeIsTheSliceOfTheWholeStableOrder)
{
    // Ties on the key (drives of one model) keep catalogue order, inside
    // a range and across its end alike.
    Catalogue cat;
    std::string text;
    // Each entry is a two-character name, a blank and a model, so the model starts at offset 3.
    for (const char* line : {"D5 MB", "D1 MA", "D4 MB", "D2 MA", "D3 MC", "D6 MA"})
        text += std::string("Drive DriveName=") + std::string(line, 2) + " Model=" + (line + 3) + "\n";
    loadFixture(cat, text, "ties.cat");
    Query q;
    q.driver = Drive;
    q.order = parseOrder(R"(strlohi(Drive."Model"))");
    auto names = [&] {
        std::string out;
        for (const Row& row : select(cat, q))
            out += (out.empty() ? "" : " ") + cat.text(*row[Drive], "DriveName");
        return out;
    };
    EXPECT_EQ(names(), "D1 D2 D6 D5 D4 D3");
    struct Case {
        long long first, last;
        const char* drives;
    };
    // The range 2..4 starts inside the MA drives and ends inside the MB drives. It must give D2 D6
    // D5, the same places as in the full order, even if the sort stops early.
    for (const Case& c : {Case{1, 2, "D1 D2"}, Case{2, 4, "D2 D6 D5"}, Case{4, 4, "D5"}, Case{3, 5, "D6 D5 D4"},
                          Case{6, 6, "D3"}, Case{1, 0, ""}, Case{5, 100, "D4 D3"}}) {
        q.range = Range{c.first, c.last};
        EXPECT_EQ(names(), c.drives) << c.first << ".." << c.last;
    }
}

TEST_F(Select, OneObjectOnly)
{
    Query q;
    q.driver = Drive;
    // Restricts the driving type to this one object, while alsoBind fills in its manager without
    // any projection.
    q.only = cat.find(Drive, "DriveName", "D2");
    q.alsoBind = {DriveManager};
    EXPECT_EQ(names(q, {Drive, DriveManager}), "D2+M2");
}

TEST(SelectLimits, JoinsThatGrowTooLargeAreRefused)
{
    std::string text = "Library LibraryName=L1\n";
    for (int i = 0; i < 400; ++i)
        text += "Slot SlotName=S" + std::to_string(i) + " LibraryName=L1\n";
    for (int i = 0; i < 300; ++i)
        text += "Cartridge CartridgePCL=C" + std::to_string(i) + " LibraryName=L1\n";
    Catalogue cat;
    loadFixture(cat, text, "big.cat");
    // Library to slot and library to cartridge: 120000 combinations.
    Expr match = parseMatch(R"(and(streq(Slot."SlotName" "S1") streq(Cartridge."CartridgePCL" "C1")))");
    Query q;
    q.driver = Library;
    q.match = &match;
    // The match would leave one combination, S1 with C1, but the refusal is still expected: the
    // limit concerns the size of the join and not the size of the result.
    EXPECT_THROW(select(cat, q), RequestError);
}

} // namespace
} // namespace catalogue
