// The state of the database browser, kept by the main window, and the requests the browser
// makes from it: the row total of the current filter, the page at the current offset and
// order, the record the editor shows. Every page and count is restricted to the owner value.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "browser/browser_table.h"
#include "db/query_builder.h"

namespace browser {

struct BrowserState {
    std::uint16_t pageSize = 5;  // rows per page; 0 means all rows
    int offset = 0;              // first row of the page
    std::uint32_t rowTotal = 0;  // rows the current filter matches
    std::string recordId;        // CLSID of the record shown in the editor
    std::string ownerColumn;     // rows are restricted to ownerColumn = ownerValue
    std::string ownerValue;
    bool ownerNumeric = true;
    std::string filterField, filterOperator, filterValue, filterType;  // "None": no filter
    std::string sortField = "None", sortOrder;                         // "None": no order
    std::map<int, std::string> headerCaptions;    // captions of the grid's columns
    std::map<int, std::string> columnNames;       // names of the grid's columns
    std::map<std::string, std::string> pageRows;  // the page last loaded
};

// The owner condition of every request (none without an owner column).
FixedFilter OwnerFilter(const BrowserState& state);

// The count and the page request of the current state.
CountRequest CountRequestOf(const BrowserState& state, const std::string& table);
PageRequest PageRequestOf(const BrowserState& state, const std::string& table);

// Row total = the rows the current filter matches among the owner's; false with the reason
// when the count failed (the total then stays that of the page shown).
bool Recount(CBrowserTable& table, BrowserState& state, std::string& reason);

// Recounts and loads the page at the current offset; true when the page rows were replaced.
// On failure the page and its total stay as they were and `reason` says why (a failed count
// stops it).
bool Refresh(CBrowserTable& table, BrowserState& state, std::string& reason);

// Refresh at `offset`; on failure the offset stays that of the page shown, so the page
// buttons go on from the page the user sees.
bool RefreshAt(CBrowserTable& table, BrowserState& state, int offset, std::string& reason);

// The owner's record with the id: true with its columns (empty when no row came back);
// false with the reason when the request failed (the current record id is then cleared).
bool LoadRecord(CBrowserTable& table, BrowserState& state, const std::string& recordId,
                FoundRow& row, std::string& reason);

}  // namespace browser
