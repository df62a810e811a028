// The grid of the database browser: one page of rows of the browsed table under a caption
// per column. It keeps the page as text and never talks to the server; a left click on a row
// hands that row's record id to whoever set the row-click handler (the main window).
#pragma once

#include <FL/Fl_Table_Row.H>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CVelkor_ESP32TabView : public Fl_Table_Row {
public:
    // `tableName` is the browsed table and the key of its caption file's language.
    CVelkor_ESP32TabView(int x, int y, int w, int h, const char* label, const char* tableName,
                         const std::map<int, std::string>* headers = nullptr);
    ~CVelkor_ESP32TabView() override;

    // Replaces the header texts (when a map is given) and sets the column count. Each
    // header's caption is read from the caption file here, once, not at every redraw.
    void SetHeaders(const std::map<int, std::string>* headers);
    // SetHeaders, then (when a map is given) replaces the rows; redraws.
    void SetTableData(const std::map<int, std::string>* headers,
                      const std::map<std::string, std::string>* rows);

    using RowClick = std::function<void(const std::string& recordId)>;
    void SetRowClick(RowClick onClick) { m_OnRowClick = std::move(onClick); }

    const std::string& TableName() const { return m_TableName; }
    // What the grid shows: the header drawn over column c and the text of cell r, c.
    std::string HeaderCaption(int col) const;
    std::string CellText(int row, int col) const;
    // The record id of row r in the page ("" past its end).
    std::string RecordIdOfRow(int row) const;

protected:
    void draw_cell(TableContext context, int row, int col, int x, int y, int w, int h) override;

private:
    static void RowClicked(Fl_Widget* widget, void* data);
    void ReadCaptions();

    std::string m_TableName;
    std::map<std::uint16_t, std::string> m_Headers;  // header texts in column order
    std::vector<std::string> m_Captions;             // what each header draws
    std::map<std::string, std::string> m_Rows;       // the page, by row key
    std::vector<std::vector<std::string>> m_Cells;   // the page's values, row by row
    std::vector<std::string> m_RecordIds;            // the page's record ids, row by row
    RowClick m_OnRowClick;
};
