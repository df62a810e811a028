// The page buttons' arithmetic, the page-size entries and the owner value.
#include "browser/paging.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using browser::LastOffset;
using browser::NextOffset;
using browser::PrevOffset;

// Next from the first page until it stops, then Last and Prev, for the sizes the browser
// meets: a partial last page, whole pages, no rows, pages of 1, a page size above the total.
TEST(Paging, NextLastAndPrevOverTotals) {
    struct Case {
        std::uint16_t pageSize;
        std::uint32_t total;
        std::vector<int> nextStops;  // offsets Next reaches from 0
        int last;
    } cases[] = {
        {5, 12, {5, 10}, 10},
        {5, 10, {5}, 5},
        {5, 0, {}, 0},
        {1, 3, {1, 2}, 2},
        {20, 7, {}, 0},
        {5, 5, {}, 0},
        {3, 4000000000u, {3, 6, 9}, INT_MAX},  // more rows than an offset can reach
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pageSize) + " per page, " + std::to_string(c.total));
        int offset = 0;
        std::vector<int> stops;
        for (auto next = NextOffset(offset, c.pageSize, c.total); next && stops.size() < 3;
             next = NextOffset(offset, c.pageSize, c.total)) {
            offset = *next;
            stops.push_back(offset);
        }
        EXPECT_EQ(stops, c.nextStops);
        EXPECT_EQ(LastOffset(c.pageSize, c.total), c.last);
    }
    EXPECT_EQ(PrevOffset(10, 5), 5);
    EXPECT_EQ(PrevOffset(5, 5), 0);
    EXPECT_EQ(PrevOffset(3, 5), 3);  // less than a page before it: stays
    EXPECT_EQ(PrevOffset(10, 0), 10);
    // Next never goes below 0 or moves on "All" (page size 0), and a stale offset past the
    // total stays where it is.
    EXPECT_FALSE(NextOffset(0, 0, 12));
    EXPECT_FALSE(NextOffset(20, 5, 12));
    EXPECT_EQ(LastOffset(0, 12), 0);
}

TEST(Paging, PageMenuEntries) {
    using V = std::vector<std::string>;
    EXPECT_EQ(browser::PageMenuLabels(5, 12, 0), (V{"All", "Items 005", "Items 010", "Items 015"}));
    // The number is the start plus 5, whatever the page size.
    EXPECT_EQ(browser::PageMenuLabels(10, 30, 0),
              (V{"All", "Items 005", "Items 015", "Items 025"}));
    // Kept as it is: no rows, "All", fewer pages than the choice has entries.
    EXPECT_FALSE(browser::PageMenuLabels(5, 0, 0));
    EXPECT_FALSE(browser::PageMenuLabels(0, 12, 0));
    EXPECT_FALSE(browser::PageMenuLabels(5, 4, 0));
    EXPECT_FALSE(browser::PageMenuLabels(5, 12, 5));
    EXPECT_TRUE(browser::PageMenuLabels(5, 30, 5));
    // A million rows: a choice of at most kMaxPageEntries page entries, not 200,000.
    const auto big = browser::PageMenuLabels(5, 1000000, 0);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->size(), static_cast<std::size_t>(browser::kMaxPageEntries) + 1);
    EXPECT_EQ(big->back(), "Items 500");
}

TEST(Paging, PageSizeOfEntriesAndOperators) {
    EXPECT_EQ(browser::PageSizeOfEntry("All"), 0);
    EXPECT_EQ(browser::PageSizeOfEntry("Items 005"), 5);
    EXPECT_EQ(browser::PageSizeOfEntry("Items 120"), 120);
    EXPECT_EQ(browser::PageSizeOfEntry("Items 99999"), 65535);
    const char* ops[] = {"=", "<>", ">", "<", "<=", ">=", " LIKE "};
    for (int entry = 1; entry <= 7; ++entry)
        EXPECT_EQ(browser::ComparisonOperator(entry), std::string(ops[entry - 1])) << entry;
    EXPECT_FALSE(browser::ComparisonOperator(0));  // "Select" keeps the operator
    EXPECT_FALSE(browser::ComparisonOperator(8));
}

TEST(Paging, OwnerValueIsTheIdOrItsUpperHalf) {
    EXPECT_EQ(browser::OwnerValue(0), "0");
    EXPECT_EQ(browser::OwnerValue(1001), "1001");
    EXPECT_EQ(browser::OwnerValue(4294967295u), "4294967295");
    EXPECT_EQ(browser::OwnerValue(4294967296u), "1");
    EXPECT_EQ(browser::OwnerValue(0xDEADBEEF00000001ull), "3735928559");
}

}  // namespace
