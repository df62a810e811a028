// The browser's paging arithmetic and the fixed choices behind its controls: which offset a
// page button moves to, which page-size entries the "Records:" choice lists, which operator
// a comparison entry stands for, and the owner value that restricts every page to the user.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace browser {

// The owner value of a user id as SQL text: the id itself below 2^32, else its upper 32 bits.
std::string OwnerValue(std::uint64_t userId);

// Next: the offset of the following page when it starts within the total; nothing when
// there is no following page (the offset stays and nothing is reloaded).
std::optional<int> NextOffset(int offset, std::uint16_t pageSize, std::uint32_t total);

// Prev: one page back when a whole page lies before the offset, otherwise the offset.
int PrevOffset(int offset, std::uint16_t pageSize);

// Last: the start of the last page (a partial one when the total is no multiple of the page
// size), never below 0.
int LastOffset(std::uint16_t pageSize, std::uint32_t total);

// The entries of the page-size choice: "All", then "Items %0.3d" for 5, 10, 15, ... one per
// page of the total; nothing when the choice keeps its entries (page size or total 0, or no
// more pages than the choice already has entries, `menuSize` counted as FLTK does). At most
// kMaxPageEntries page entries are listed, so a large table does not make a choice nobody
// can use.
inline constexpr int kMaxPageEntries = 100;
std::optional<std::vector<std::string>> PageMenuLabels(std::uint16_t pageSize, std::uint32_t total,
                                                       int menuSize);

// The page size a page-size entry's label stands for: 0 (all rows) for "All", else the
// number after its last blank, held to 0 ... 65535.
std::uint16_t PageSizeOfEntry(const std::string& label);

// The filter operator of comparison entry 1 ... 7 ("=", "<>", ">", "<", "<=", ">=",
// " LIKE "); nothing for entry 0 ("Select") and entries outside the list.
std::optional<std::string> ComparisonOperator(int entry);

}  // namespace browser
