/*
 * Turns the browser's state into count and page requests, runs them on the table object, and keeps
 * the state consistent when one fails. Every count, page and record request carries the owner
 * filter. Refresh counts first and then loads the page. RefreshAt moves the offset only when that
 * works. LoadRecord sets or clears the editor's record id according to one lookup. Failure reasons
 * always come from the table's LastError.
 */
#include "browser/browser_state.h"

namespace browser {

FixedFilter OwnerFilter(const BrowserState& state) {
    // Without an owner column the default filter is used, and requests are not restricted to a
    // user.
    if (state.ownerColumn.empty()) return FixedFilter{};
    return FixedFilter{state.ownerColumn, state.ownerValue, state.ownerNumeric};
}

CountRequest CountRequestOf(const BrowserState& s, const std::string& table) {
    CountRequest request;
    request.table = table;
    // The count also takes the filter type, while the page request below is given no type.
    request.searchColumn = s.filterField;
    request.searchType = s.filterType;
    request.searchOperator = s.filterOperator;
    request.searchValue = s.filterValue;
    request.fixed = OwnerFilter(s);
    return request;
}

PageRequest PageRequestOf(const BrowserState& s, const std::string& table) {
    PageRequest request;
    request.table = table;
    request.rowStart = s.offset;
    request.rowCount = s.pageSize;
    // The request points into the state's column names, so it must not outlive s.
    request.columns = &s.columnNames;
    request.fixed = OwnerFilter(s);
    request.searchColumn = s.filterField;
    request.searchOperator = s.filterOperator;
    request.searchValue = s.filterValue;
    request.orderColumn = s.sortField;
    request.orderDirection = s.sortOrder;
    return request;
}

bool Recount(CBrowserTable& table, BrowserState& state, std::string& reason) {
    std::uint32_t total = 0;
    // rowTotal changes only after a successful count, so a failed count leaves the total of the
    // page shown.
    if (!table.CountRows(CountRequestOf(state, table.TableName()), total)) {
        reason = table.LastError();
        return false;
    }
    state.rowTotal = total;
    return true;
}

bool Refresh(CBrowserTable& table, BrowserState& state, std::string& reason) {
    // Saved because a successful recount replaces rowTotal even when the page load after it fails.
    const std::uint32_t total = state.rowTotal;
    // A count that failed tells why; the page would only wait for the same fault again.
    if (!Recount(table, state, reason)) return false;
    std::map<std::string, std::string> rows;
    // No column map is passed, so a refresh never changes the grid's column names.
    if (!table.LoadPage(PageRequestOf(state, table.TableName()), nullptr, &rows)) {
        reason = table.LastError();
        state.rowTotal = total;  // the total of the page still shown
        return false;
    }
    state.pageRows = std::move(rows);
    return true;
}

bool RefreshAt(CBrowserTable& table, BrowserState& state, int offset, std::string& reason) {
    const int shown = state.offset;
    // Example: page 10 is shown and Next asks for 15. If the refresh fails, offset returns to 10.
    state.offset = offset;
    if (Refresh(table, state, reason)) return true;
    state.offset = shown;
    return false;
}

bool LoadRecord(CBrowserTable& table, BrowserState& state, const std::string& recordId,
                FoundRow& row, std::string& reason) {
    std::vector<FoundRow> rows;
    // The record is looked up by CLSID equality, within the owner's rows only.
    if (!table.FindRows(OwnerFilter(state), "CLSID", "=", recordId, rows)) {
        state.recordId.clear();
        reason = table.LastError();
        return false;
    }
    state.recordId = recordId;
    // Several matches give the first row. No match gives an empty row but still returns true.
    row = rows.empty() ? FoundRow{} : rows.front();
    return true;
}

}  // namespace browser
