/*
 * An FLTK row table that shows one page of the browser: column captions from the table's caption
 * file, and rows split into cells. SetTableData renumbers the headers from 0 and rereads captions
 * only when they change. It splits each row text at ";" and takes each record id from the row key.
 * draw_cell paints from these cached vectors. RowClicked passes the record id of a row released
 * with the left button to m_OnRowClick.
 */
#include "browser/tab_view.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "config/fltf_db_util.h"

namespace {

constexpr Fl_Color kGridColour = 55;  // the lightest entry of FLTK's grey ramp

// The values of a row text: cut at every ";", empty values kept, line breaks removed.
std::vector<std::string> CellsOf(const std::string& text) {
    std::vector<std::string> cells;
    std::string cell;
    for (char c : text) {
        if (c == ';') {
            cells.push_back(cell);
            cell.clear();
        } else if (c != '\r' && c != '\n') {
            cell.push_back(c);
        }
    }
    // An empty last piece is dropped. Example: "a;;b;" gives a, "", b, and "a;b" gives a, b.
    if (!cell.empty()) cells.push_back(cell);
    return cells;
}

}  // namespace

CVelkor_ESP32TabView::CVelkor_ESP32TabView(int x, int y, int w, int h, const char* label,
                                           const char* tableName,
                                           const std::map<int, std::string>* headers)
    : Fl_Table_Row(x, y, w, h), m_TableName(tableName ? tableName : "") {
    // copy_label stores its own copy, so label need not outlive the widget.
    copy_label(label);
    if (headers) SetHeaders(headers);
    // Callbacks fire on release; RowClicked then filters for left-button releases on cells.
    callback(RowClicked, this);
    type(SELECT_SINGLE);
    color(kGridColour);
    selection_color(FL_YELLOW);
    col_header(1);
    col_resize(1);
    when(FL_WHEN_RELEASE);
    end();
}

CVelkor_ESP32TabView::~CVelkor_ESP32TabView() = default;

void CVelkor_ESP32TabView::SetHeaders(const std::map<int, std::string>* headers) {
    if (!headers) return;
    std::map<std::uint16_t, std::string> texts;
    // Example: headers keyed {3: "A", 7: "B"} become {0: "A", 1: "B"}, in key order.
    for (const auto& [unused, text] : *headers)
        texts[static_cast<std::uint16_t>(texts.size())] = text;
    // Captions are also reread when their count no longer matches the headers.
    if (texts != m_Headers || m_Captions.size() != texts.size()) {
        m_Headers = std::move(texts);
        ReadCaptions();
    }
    // The column count is set on every call, even when the headers did not change.
    cols(static_cast<int>(m_Headers.size()));
}

// A header's caption is its DB_TEXT entry in the caption file, else the header text itself;
// both may be byte lists, shown decoded.
void CVelkor_ESP32TabView::ReadCaptions() {
    CFltfDBUtil ini;
    const std::string file = ini.LanguageFile(m_TableName);
    m_Captions.clear();
    for (const auto& [unused, text] : m_Headers) {
        const std::string stored = ini.ReadIniString(file, "DB_TEXT", text);
        // When the stored entry is an ini marker, the header text itself is decoded instead.
        m_Captions.push_back(ini.DecodeHexText(IsIniMarker(stored) ? text : stored));
    }
}

void CVelkor_ESP32TabView::SetTableData(const std::map<int, std::string>* headers,
                                        const std::map<std::string, std::string>* rows) {
    SetHeaders(headers);
    if (rows) {
        select_all_rows(0);  // a selection named a row of the page before
        m_Rows = *rows;
        m_Cells.clear();
        m_RecordIds.clear();
        // The map is ordered by key text, so rows appear sorted by key and not by arrival.
        for (const auto& [key, text] : m_Rows) {
            m_Cells.push_back(CellsOf(text));
            const auto cut = key.find('_');
            // Example: key "3_ABC" gives record id "ABC". A key without "_" gives an empty id.
            m_RecordIds.push_back(cut == std::string::npos ? std::string() : key.substr(cut + 1));
        }
    }
    // Called even when rows is null, so the row count stays that of the last page given.
    Fl_Table_Row::rows(static_cast<int>(m_Cells.size()));
    table_resized();
    redraw();
}

std::string CVelkor_ESP32TabView::HeaderCaption(int col) const {
    return col >= 0 && col < static_cast<int>(m_Captions.size()) ? m_Captions[col] : std::string();
}

std::string CVelkor_ESP32TabView::CellText(int row, int col) const {
    if (row < 0 || row >= static_cast<int>(m_Cells.size()) || col < 0) return std::string();
    const auto& cells = m_Cells[static_cast<std::size_t>(row)];
    return col < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(col)]
                                                : std::string();
}

std::string CVelkor_ESP32TabView::RecordIdOfRow(int row) const {
    if (row < 0 || row >= static_cast<int>(m_RecordIds.size())) return std::string();
    return m_RecordIds[static_cast<std::size_t>(row)];
}

void CVelkor_ESP32TabView::draw_cell(TableContext context, int row, int col, int x, int y, int w,
                                     int h) {
    if (context == CONTEXT_COL_HEADER) {
        fl_push_clip(x, y, w, h);
        fl_draw_box(FL_THIN_UP_BOX, x, y, w, h, FL_BACKGROUND_COLOR);
        // A column without a caption still gets its header box, but no text.
        if (col < static_cast<int>(m_Captions.size())) {
            fl_font(FL_HELVETICA_BOLD, 16);
            fl_color(FL_BLACK);
            fl_draw(m_Captions[static_cast<std::size_t>(col)].c_str(), x, y, w, h, FL_ALIGN_LEFT,
                    nullptr, 0);
        }
        fl_pop_clip();
    } else if (context == CONTEXT_CELL) {
        fl_push_clip(x, y, w, h);
        // Selected rows are filled with the selection colour, set to yellow in the constructor.
        fl_color(row_selected(row) ? selection_color() : FL_WHITE);
        fl_rectf(x, y, w, h);
        fl_font(FL_HELVETICA, 16);
        fl_color(FL_BLACK);
        // Values are drawn as stored: a leading "@" stays text, not a symbol.
        fl_draw(CellText(row, col).c_str(), x + 2, y, w, h, FL_ALIGN_LEFT, nullptr, 0);
        fl_color(FL_LIGHT2);
        fl_rect(x, y, w, h);
        fl_pop_clip();
    }
}

// A left-button release on a row of the page asks for that row's record.
void CVelkor_ESP32TabView::RowClicked(Fl_Widget* widget, void* data) {
    auto* view = static_cast<CVelkor_ESP32TabView*>(data);
    (void)widget;
    if (Fl::event() != FL_RELEASE || Fl::event_button() != FL_LEFT_MOUSE) return;
    if (view->callback_context() != CONTEXT_CELL) return;
    const int row = view->callback_row();
    // A row index outside the page's record ids is ignored, and so is a click when no handler is
    // set.
    if (row < 0 || row >= static_cast<int>(view->m_RecordIds.size())) return;
    if (view->m_OnRowClick) view->m_OnRowClick(view->m_RecordIds[static_cast<std::size_t>(row)]);
}
