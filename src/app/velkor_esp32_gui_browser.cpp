// The main window's database browser: opening it on its table, the record editor's add,
// done and cancel, and find, sort and paging. The requests and the arithmetic are the
// browser library's; these callbacks read the controls, call it and show what came back.
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Input.H>

#include "app/app_texts.h"
#include "app/dialogs.h"
#include "app/menu_text.h"
#include "app/velkor_esp32_gui.h"
#include "browser/browser_table.h"
#include "browser/editor_rows.h"
#include "browser/paging.h"
#include "browser/record.h"
#include "browser/tab_view.h"
#include "browser/widget_scroll.h"
#include "db/answer_reader.h"
#include "db/column_captions.h"
#include "platform/connectivity.h"
#include "platform/uuid.h"

void CVelkor_ESP32_GUI::OnDbOpen() {
    if (CheckInternet() != platform::kInternet) {
        dialogs::Alert(app::kNoInternet);
        return;
    }
    OpenBrowserTable();
}

void CVelkor_ESP32_GUI::OpenBrowserTable() {
    if (m_pDb) return;
    m_pDb = new CBrowserTable(m_TabView->TableName());
    InitDBToGUI();
}

// Builds the field descriptions, the grid's columns, the editor rows and the two field
// choices from the table's columns, then shows the first page.
void CVelkor_ESP32_GUI::InitDBToGUI() {
    ShowAddNew(false);
    if (!m_pDb) return;
    const FieldList& fields = m_pDb->Fields();  // read when the table object was made
    if (fields.empty()) {
        // Nothing to browse: the table object goes, so the database-open button (shown
        // now) or the next device connection opens the browser anew.
        ShowBrowserStatus("the table cannot be opened: " + m_pDb->LastError());
        ReleaseTable();
        m_DbOpenButton->show();
        return;
    }
    m_DbOpenButton->hide();
    ClearFields();
    for (const FieldInfo& f : fields)
        RegisterField(m_LangFile, f.name, f.type, f.max_length, f.defaultIsNull, f.primaryKey);

    // The grid's columns, read after the captions were written, so a first start shows them.
    std::map<int, std::string> names, visible;
    db::ColumnNamesByPosition(fields, names);
    std::erase_if(names, [this](const auto& entry) { return entry.second == m_OwnerColumn; });
    m_Browser.headerCaptions.clear();
    m_Browser.columnNames.clear();
    db::SelectVisibleColumns(*this, m_LangFile, names, m_Browser.headerCaptions,
                             m_Browser.columnNames);
    BuildEditorAndChoices();
    BuildPageMenu();
    RefreshTable();
}

// One editor row per visible description, its caption in both field choices beside it, so
// entry k of either choice (k >= 1) is editor row k - 1.
void CVelkor_ESP32_GUI::BuildEditorAndChoices() {
    m_Editor->ClearItems();
    m_SortFieldChoice->clear();
    m_FilterFieldChoice->clear();
    app::AddMenuText(*m_SortFieldChoice, "None");
    app::AddMenuText(*m_FilterFieldChoice, "None");
    m_SortFieldChoice->value(0);
    m_FilterFieldChoice->value(0);
    m_Browser.filterField = "None";
    m_Browser.filterOperator.clear();
    m_Browser.filterValue.clear();
    for (int i = 0; i < FieldCount(); ++i) {
        if (!IsFieldVisible(i)) continue;
        const std::string caption = FieldCaption(i);
        std::map<int, std::string> entries;
        const bool hasEntries = GetComboData(i, entries);
        const auto row = browser::EditorRowFor(*Field(i), caption, hasEntries, m_OwnerColumn);
        if (!row) continue;
        m_Editor->AddItem(caption, FieldName(i), row->kind, row->red ? FL_RED : FL_BLACK,
                          row->editable, hasEntries ? &entries : nullptr);
        app::AddMenuText(*m_SortFieldChoice, caption);
        app::AddMenuText(*m_FilterFieldChoice, caption);
    }
}

void CVelkor_ESP32_GUI::RefreshTable() {
    ShowPageAt(m_Browser.offset);
}

// Counts and loads the page at `offset` and shows it; when that fails the page shown stays,
// with its offset, and the status field says why.
bool CVelkor_ESP32_GUI::ShowPageAt(int offset) {
    if (!m_pDb) return false;
    if (m_SortFieldChoice->value() <= 0) m_Browser.sortField = "None";
    if (m_SortOrderChoice->value() <= 0) m_Browser.sortOrder = "None";
    std::string reason;
    const bool shown = browser::RefreshAt(*m_pDb, m_Browser, offset, reason);
    if (shown) m_TabView->SetTableData(&m_Browser.headerCaptions, &m_Browser.pageRows);
    ShowBrowserStatus(reason);
    return shown;
}

// The page-size entries: "All" and one per page of the rows the filter matches.
void CVelkor_ESP32_GUI::BuildPageMenu() {
    const int chosen = m_PageSizeChoice->value();
    if (!m_pDb) return;
    std::string reason;
    browser::Recount(*m_pDb, m_Browser, reason);
    ShowBrowserStatus(reason);
    const auto labels =
        browser::PageMenuLabels(m_Browser.pageSize, m_Browser.rowTotal, m_PageSizeChoice->size());
    if (!labels) return;
    m_PageSizeChoice->clear();
    for (const std::string& label : *labels) app::AddMenuText(*m_PageSizeChoice, label);
    const int last = static_cast<int>(labels->size()) - 1;
    m_PageSizeChoice->value(chosen >= 0 && chosen <= last ? chosen : 1);
}

void CVelkor_ESP32_GUI::OnPageSize() {
    if (!m_pDb || !m_PageSizeChoice->mvalue()) return;
    const char* label = m_PageSizeChoice->mvalue()->label();
    const std::uint16_t shown = m_Browser.pageSize;
    m_Browser.pageSize = browser::PageSizeOfEntry(label ? label : "");
    if (!ShowPageAt(0)) m_Browser.pageSize = shown;
}

// "=" loads the first matching record into the editor; the other comparisons filter the
// grid, shown from its first page.
void CVelkor_ESP32_GUI::OnFind() {
    m_Browser.filterValue = m_CompareValue->value();
    if (m_Browser.filterValue.empty() || m_FilterFieldChoice->value() < 1) {
        m_Browser.filterField = "None";
        m_Browser.filterOperator = "None";
        ShowPageAt(0);
        return;
    }
    m_Browser.filterField = m_Editor->ItemName(m_FilterFieldChoice->value() - 1);
    for (int i = 0; i < FieldCount(); ++i)
        if (FieldName(i) == m_Browser.filterField) m_Browser.filterType = FieldType(i);
    if (const auto op = browser::ComparisonOperator(m_ComparisonChoice->value()))
        m_Browser.filterOperator = *op;
    if (m_ComparisonChoice->value() == 1)
        LoadFirstMatch();
    else
        ShowPageAt(0);
}

// The first of the owner's records whose filter field equals the filter value, into the
// editor; the grid stays as it is.
void CVelkor_ESP32_GUI::LoadFirstMatch() {
    if (!m_pDb) return;
    std::vector<browser::FoundRow> rows;
    if (!m_pDb->FindRows(browser::OwnerFilter(m_Browser), m_Browser.filterField, "=",
                         m_Browser.filterValue, rows))
        ShowBrowserStatus(m_pDb->LastError());
    else if (!rows.empty())
        LoadRecord(browser::RecordIdOf(rows.front()));
}

void CVelkor_ESP32_GUI::OnSort() {
    if (m_SortFieldChoice->value() > 0) {
        m_Browser.sortField = m_Editor->ItemName(m_SortFieldChoice->value() - 1);
        if (m_SortOrderChoice->value() > 0)
            m_Browser.sortOrder = m_SortOrderChoice->value() == 1 ? "ASC" : "DESC";
    } else {
        m_Browser.sortOrder = "None";
    }
    ShowPageAt(0);
}

void CVelkor_ESP32_GUI::OnFirst() {
    ShowPageAt(0);
}

void CVelkor_ESP32_GUI::OnPrev() {
    if (m_Browser.pageSize == 0) return;
    ShowPageAt(browser::PrevOffset(m_Browser.offset, m_Browser.pageSize));
}

// A filter whose field choice was set back to "None" is dropped (and the rows recounted)
// before the page moves.
void CVelkor_ESP32_GUI::SyncFilterChoice() {
    if (m_FilterFieldChoice->value() > 0 || m_Browser.filterField == "None") return;
    m_Browser.filterField = "None";
    std::string reason;
    browser::Recount(*m_pDb, m_Browser, reason);
    ShowBrowserStatus(reason);
}

void CVelkor_ESP32_GUI::OnNext() {
    if (!m_pDb) return;
    SyncFilterChoice();
    const auto next = browser::NextOffset(m_Browser.offset, m_Browser.pageSize, m_Browser.rowTotal);
    if (next) ShowPageAt(*next);
}

void CVelkor_ESP32_GUI::OnLast() {
    if (!m_pDb) return;
    SyncFilterChoice();
    if (m_Browser.pageSize == 0) return;
    ShowPageAt(browser::LastOffset(m_Browser.pageSize, m_Browser.rowTotal));
}

// Shows the owner's record in the editor: every row whose column the record has.
void CVelkor_ESP32_GUI::LoadRecord(const std::string& recordId) {
    if (!m_pDb) return;
    browser::FoundRow record;
    std::string reason;
    const bool loaded = browser::LoadRecord(*m_pDb, m_Browser, recordId, record, reason);
    ShowBrowserStatus(reason);
    if (!loaded) return;
    for (int i = 0; i < m_Editor->ItemCount(); ++i)
        for (const auto& [name, value] : record)
            if (name == m_Editor->ItemName(i)) m_Editor->SetItemValue(i, value, FL_WHITE);
}

void CVelkor_ESP32_GUI::OnAddNew() {
    ShowAddNew(true);
    for (int i = 0; i < m_Editor->ItemCount(); ++i) m_Editor->SetItemValue(i, "", FL_WHITE);
    m_EditorMode = 1;
}

void CVelkor_ESP32_GUI::OnCancel() {
    m_EditorMode = 0;
    ShowAddNew(false);
}

void CVelkor_ESP32_GUI::OnDone() {
    SaveRecord(m_EditorMode);
}

// Saves the new record of the editor: every value checked first (the first refusal is
// shown, nothing sent), then inserted for the owner; a refused insert keeps the form.
bool CVelkor_ESP32_GUI::SaveRecord(int mode) {
    if (mode != 1 || !m_pDb) return false;
    std::vector<browser::RowValue> rows;
    for (int i = 0; i < m_Editor->ItemCount(); ++i)
        rows.push_back({m_Editor->ItemName(i), m_Editor->ItemValue(i)});
    std::string message;
    const auto record =
        browser::BuildNewRecord(*this, rows, m_Browser.ownerColumn, m_Browser.ownerNumeric,
                                m_Browser.ownerValue, platform::NewUuidText(), message);
    if (!record) {
        dialogs::Alert(message);
        return false;
    }
    std::string answer;
    if (!m_pDb->InsertRecord(*record, &answer)) {
        dialogs::Alert(answer);
        return false;
    }
    BuildPageMenu();
    RefreshTable();
    m_EditorMode = 0;
    ShowAddNew(false);
    return true;
}

// Add New while no record is being entered; Done and Cancel while one is.
void CVelkor_ESP32_GUI::ShowAddNew(bool adding) {
    adding ? m_AddNewButton->hide() : m_AddNewButton->show();
    adding ? m_DoneButton->show() : m_DoneButton->hide();
    adding ? m_CancelButton->show() : m_CancelButton->hide();
}

// A failed request's reason goes to the status field; once the browser's requests work
// again, its own message there gives way to "None".
void CVelkor_ESP32_GUI::ShowBrowserStatus(const std::string& reason) {
    if (reason.empty()) {
        if (!m_BrowserStatus.empty() && m_BrowserStatus == m_StatusField->value())
            m_StatusField->value("None");
        m_BrowserStatus.clear();
        return;
    }
    m_BrowserStatus = "Database: " + reason;
    m_StatusField->value(m_BrowserStatus.c_str());
}
