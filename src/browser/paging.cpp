/*
 * Paging arithmetic with no widgets or database: each control's handler asks it where to go. Page
 * size 0 stands for all rows; it gives no Next, Last 0 and no new page menu. Values are widened to
 * long long before comparing, so int offsets and 32-bit totals cannot overflow.
 */
#include "browser/paging.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace browser {

std::string OwnerValue(std::uint64_t userId) {
    // Example: 5 gives "5", and (7 << 32) | 3 gives "7".
    const std::uint64_t value = userId < (std::uint64_t{1} << 32) ? userId : userId >> 32;
    return std::to_string(static_cast<std::uint32_t>(value));
}

std::optional<int> NextOffset(int offset, std::uint16_t pageSize, std::uint32_t total) {
    if (pageSize == 0) return std::nullopt;
    const long long next = static_cast<long long>(offset) + pageSize;
    // Example: offset 10, size 5, total 15 gives next 15, which is not below 15, so there is no
    // next page.
    if (offset < 0 || static_cast<long long>(offset) >= total || next >= total || next > INT_MAX)
        return std::nullopt;
    return static_cast<int>(next);
}

int PrevOffset(int offset, std::uint16_t pageSize) {
    return pageSize > 0 && offset >= pageSize ? offset - pageSize : offset;
}

int LastOffset(std::uint16_t pageSize, std::uint32_t total) {
    if (pageSize == 0) return 0;
    const long long rest = total % pageSize;
    // Example: size 5 with total 12 gives 10, and with total 15 also 10. Total 0 gives -5, clamped
    // to 0.
    const long long last = rest > 0 ? total - rest : static_cast<long long>(total) - pageSize;
    return static_cast<int>(std::clamp<long long>(last, 0, INT_MAX));
}

std::optional<std::vector<std::string>> PageMenuLabels(std::uint16_t pageSize, std::uint32_t total,
                                                       int menuSize) {
    if (pageSize == 0 || total == 0 || static_cast<long long>(total / pageSize) <= menuSize)
        return std::nullopt;
    std::vector<std::string> labels{"All"};
    // Each label is d + 5, with d stepping by the page size. Size 5 and total 12 give All, Items
    // 005, 010, 015. The size check counts "All", so at most 100 page entries follow it.
    for (long long d = 0;
         d < total && d + 5 <= 65535 && static_cast<int>(labels.size()) <= kMaxPageEntries;
         d += pageSize) {
        char label[32];
        std::snprintf(label, sizeof label, "Items %03d", static_cast<int>(d + 5));
        labels.push_back(label);
    }
    return labels;
}

std::uint16_t PageSizeOfEntry(const std::string& label) {
    if (label == "All") return 0;
    // Example: "Items 010" gives 10. A label without a blank is read whole, and text that is not a
    // number gives 0.
    const long rows = std::atol(label.substr(label.find_last_of(' ') + 1).c_str());
    return static_cast<std::uint16_t>(std::clamp<long>(rows, 0, 65535));
}

std::optional<std::string> ComparisonOperator(int entry) {
    static const char* const kOperators[] = {"=", "<>", ">", "<", "<=", ">=", " LIKE "};
    if (entry < 1 || entry > 7) return std::nullopt;
    return kOperators[entry - 1];
}

}  // namespace browser
