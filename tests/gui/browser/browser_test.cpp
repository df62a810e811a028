// The database browser in the main window against the reference web service: paging, find,
// sort, the owner restriction, the editor's rows, adding records and the failures the user
// is told about. Accounts and rows: browser_peer.h.
#include "gui_fixture.h"  // first: gtest must precede the X11 macros

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Input.H>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "app/velkor_esp32_gui.h"
#include "browser/tab_view.h"
#include "browser/widget_scroll.h"
#include "hostile_values.h"
#include "platform/connectivity.h"
#include "platform/ini.h"

namespace fs = std::filesystem;
using testutil::GuiFixture;

namespace {

std::vector<std::string> MenuLabels(const Fl_Menu_* menu) {
    std::vector<std::string> labels;
    for (int i = 0; i < menu->size() - 1; ++i)
        labels.push_back(menu->menu()[i].label() ? menu->menu()[i].label() : "");
    return labels;
}

int EntryOf(const Fl_Menu_* menu, const std::string& label) {
    const auto labels = MenuLabels(menu);
    const auto it = std::find(labels.begin(), labels.end(), label);
    return it == labels.end() ? -1 : static_cast<int>(it - labels.begin());
}

int RowOf(const CWidgetScroll& editor, const std::string& name) {
    for (int i = 0; i < editor.ItemCount(); ++i)
        if (editor.ItemName(i) == name) return i;
    return -1;
}

// The record ids the grid shows.
std::vector<std::string> PageIds(const CVelkor_ESP32_GUI& g) {
    std::vector<std::string> ids;
    for (int r = 0; r < g.m_TabView->rows(); ++r) ids.push_back(g.m_TabView->RecordIdOfRow(r));
    return ids;
}

class Browser : public GuiFixture {
protected:
    void TearDown() override {
        Service().Start();  // a test that stopped it leaves it running for the next
        platform::SetConnectivityProbe({});
        GuiFixture::TearDown();
    }
    // The owner of a record in the served database.
    std::string OwnerOf(const std::string& id) {
        const auto rows =
            Service().Rows("SELECT user_id FROM Velkor_ESP32 WHERE CLSID='" + id + "'");
        return rows.empty() ? "<none>" : rows[0];
    }
    // Sets the editor row of `column` and answers the check of every page shown.
    void Type(CVelkor_ESP32_GUI& g, const std::string& column, const std::string& value) {
        const int row = RowOf(*g.m_Editor, column);
        ASSERT_GE(row, 0) << column;
        g.m_Editor->SetItemValue(row, value, FL_WHITE);
    }
    void ExpectOnlyRowsOf(const CVelkor_ESP32_GUI& g, const std::string& account) {
        const std::string owner = std::to_string(browserpeer::AccountNamed(account).userId);
        for (const std::string& id : PageIds(g)) EXPECT_EQ(OwnerOf(id), owner) << id;
    }
};

// 5 per page over 12, 10 and no rows: the page-size entries, Next until it stops, Last, and
// "All" with the page buttons doing nothing.
TEST_F(Browser, PagingOverTwelveTenAndNoRows) {
    struct Case {
        const char* account;
        std::vector<std::string> entries;
        std::vector<int> nextOffsets;  // after each Next press: 4 presses
        std::vector<int> pageRows;
        int last;
    } cases[] = {
        {"ann", {"All", "Items 005", "Items 010", "Items 015"}, {5, 10, 10, 10}, {5, 2, 2, 2}, 10},
        {"ben", {"All", "Items 005", "Items 010"}, {5, 5, 5, 5}, {5, 5, 5, 5}, 5},
        {"cid", {}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        CVelkor_ESP32_GUI& g = MakeWindow(c.account);
        ASSERT_NE(g.m_pDb, nullptr);
        EXPECT_EQ(MenuLabels(g.m_PageSizeChoice), c.entries);
        EXPECT_EQ(g.m_Browser.rowTotal,
                  static_cast<std::uint32_t>(browserpeer::AccountNamed(c.account).rows));
        EXPECT_EQ(g.m_TabView->rows(), std::min(5, browserpeer::AccountNamed(c.account).rows));
        const std::vector<std::string> first = PageIds(g);
        std::set<std::string> seen(first.begin(), first.end());
        for (std::size_t i = 0; i < c.nextOffsets.size(); ++i) {
            g.m_NextButton->do_callback();
            EXPECT_EQ(g.m_Browser.offset, c.nextOffsets[i]) << "Next " << i + 1;
            EXPECT_EQ(g.m_TabView->rows(), c.pageRows[i]) << "Next " << i + 1;
            for (const auto& id : PageIds(g)) seen.insert(id);
            ExpectOnlyRowsOf(g, c.account);
        }
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(browserpeer::AccountNamed(c.account).rows));
        g.m_FirstButton->do_callback();
        EXPECT_EQ(g.m_Browser.offset, 0);
        g.m_LastButton->do_callback();
        EXPECT_EQ(g.m_Browser.offset, c.last);
        g.m_PrevButton->do_callback();
        EXPECT_EQ(g.m_Browser.offset, std::max(0, c.last - 5));
        EXPECT_STREQ(g.m_StatusField->value(), "None");
    }

    // "All": every row on one page, no LIMIT; Prev, Next and Last then do nothing.
    CVelkor_ESP32_GUI& g = MakeWindow("ann");
    g.m_PageSizeChoice->value(EntryOf(g.m_PageSizeChoice, "All"));
    g.m_PageSizeChoice->do_callback();
    EXPECT_EQ(g.m_Browser.pageSize, 0);
    EXPECT_EQ(g.m_TabView->rows(), 12);
    for (Fl_Button* b : {g.m_NextButton, g.m_LastButton, g.m_PrevButton}) {
        b->do_callback();
        EXPECT_EQ(g.m_Browser.offset, 0);
        EXPECT_EQ(g.m_TabView->rows(), 12);
    }
    // An entry sets its page size from the first page.
    g.m_PageSizeChoice->value(EntryOf(g.m_PageSizeChoice, "Items 010"));
    g.m_PageSizeChoice->do_callback();
    EXPECT_EQ(g.m_Browser.pageSize, 10);
    EXPECT_EQ(g.m_TabView->rows(), 10);
}

// The owner column is never shown; another workshop's rows never appear, in pages, counts
// or finds, though the same serial numbers exist for it.
TEST_F(Browser, OwnerColumnHiddenAndOnlyTheUsersRows) {
    CVelkor_ESP32_GUI& g = MakeWindow("ann");
    for (const auto& [i, name] : g.m_Browser.columnNames) EXPECT_NE(name, "user_id");
    for (int c = 0; c < g.m_TabView->cols(); ++c)
        EXPECT_NE(g.m_TabView->HeaderCaption(c), "user_id");
    EXPECT_EQ(RowOf(*g.m_Editor, "user_id"), -1);
    EXPECT_EQ(EntryOf(g.m_SortFieldChoice, "user_id"), -1);
    EXPECT_EQ(EntryOf(g.m_FilterFieldChoice, "user_id"), -1);
    EXPECT_EQ(g.m_Browser.rowTotal, 12u);  // the table holds 55 rows

    // dan's VK00000020: a find "=" loads nothing for ann.
    g.m_FilterFieldChoice->value(EntryOf(g.m_FilterFieldChoice, "serial_number"));
    g.m_ComparisonChoice->value(1);
    g.m_CompareValue->value("VK00000020");
    g.m_FindButton->do_callback();
    EXPECT_TRUE(g.m_Browser.recordId.empty());
    EXPECT_STREQ(g.m_Editor->ItemValue(RowOf(*g.m_Editor, "serial_number")).c_str(), "");
    // A filter that matches the other workshop's rows only: nothing shown, nothing counted.
    g.m_ComparisonChoice->value(EntryOf(g.m_ComparisonChoice, ">"));
    g.m_CompareValue->value("VK00000012");
    g.m_FindButton->do_callback();
    EXPECT_EQ(g.m_Browser.rowTotal, 0u);
    EXPECT_EQ(g.m_TabView->rows(), 0);
}

TEST_F(Browser, FindLoadsARecordFiltersSortsAndClears) {
    CVelkor_ESP32_GUI& g = MakeWindow("ann");
    const std::vector<std::string> firstPage = PageIds(g);
    const int serial = RowOf(*g.m_Editor, "serial_number");
    ASSERT_GE(serial, 0);

    // "=" on a value that exists loads that record and leaves the grid as it is.
    g.m_FilterFieldChoice->value(serial + 1);
    g.m_ComparisonChoice->value(EntryOf(g.m_ComparisonChoice, "="));
    g.m_CompareValue->value("VK00000007");
    g.m_FindButton->do_callback();
    EXPECT_EQ(g.m_Editor->ItemValue(serial), "VK00000007");
    EXPECT_EQ(g.m_Editor->ItemValue(RowOf(*g.m_Editor, "device_name")), "Workshop interface 7");
    EXPECT_EQ(OwnerOf(g.m_Browser.recordId), "1001");
    EXPECT_EQ(PageIds(g), firstPage);

    // LIKE filters the grid from its first page, counted.
    g.m_ComparisonChoice->value(EntryOf(g.m_ComparisonChoice, "LIKE"));
    g.m_CompareValue->value("VK0000001%");
    g.m_FindButton->do_callback();
    EXPECT_EQ(g.m_Browser.filterOperator, " LIKE ");
    EXPECT_EQ(g.m_Browser.rowTotal, 3u);
    EXPECT_EQ(g.m_TabView->rows(), 3);

    // Sorted descending by serial number, still filtered.
    g.m_SortFieldChoice->value(serial + 1);
    g.m_SortOrderChoice->value(2);
    g.m_SortButton->do_callback();
    ASSERT_EQ(g.m_TabView->rows(), 3);
    const int serialColumn = [&] {
        for (const auto& [i, name] : g.m_Browser.columnNames)
            if (name == "serial_number") return i;
        return -1;
    }();
    ASSERT_GE(serialColumn, 0);
    EXPECT_EQ(g.m_TabView->CellText(0, serialColumn), "VK00000012");
    EXPECT_EQ(g.m_TabView->CellText(2, serialColumn), "VK00000010");

    // The field choice back at "None": Find clears the filter; the sort stays.
    g.m_FilterFieldChoice->value(0);
    g.m_FindButton->do_callback();
    EXPECT_EQ(g.m_Browser.filterField, "None");
    EXPECT_EQ(g.m_Browser.rowTotal, 12u);
    EXPECT_EQ(g.m_TabView->CellText(0, serialColumn), "VK00000012");
    EXPECT_EQ(g.m_TabView->rows(), 5);
    // A filter whose field choice went back to "None" without Find is dropped by Next.
    g.m_FilterFieldChoice->value(serial + 1);
    g.m_CompareValue->value("VK0000001%");
    g.m_FindButton->do_callback();
    EXPECT_EQ(g.m_Browser.rowTotal, 3u);
    g.m_FilterFieldChoice->value(0);
    g.m_NextButton->do_callback();
    EXPECT_EQ(g.m_Browser.filterField, "None");
    EXPECT_EQ(g.m_Browser.rowTotal, 12u);
    EXPECT_EQ(g.m_Browser.offset, 5);
}

// Drop-down entries from _COMBOData, a byte-list caption shown decoded in the grid, the
// editor and the choices, a date-time row.
TEST_F(Browser, EditorRowsFromTheCaptionFile) {
    CopyData("images");
    const std::string texts = ProgramDir() + "/Velkor_ESP32/eng/Velkor_ESP32.ini";
    fs::create_directories(ProgramDir() + "/Velkor_ESP32/eng");
    platform::WriteProfileString(ProgramDir() + "/AppConfig.ini", "LANG_TEXT", "Velkor_ESP32",
                                 "eng");
    auto put = [&](const std::string& key, const std::string& value) {
        platform::WriteProfileString(texts, "DB_TEXT", key, value);
    };
    put("device_name", "device_name");
    put("device_name_IsVisible", "1");
    put("device_name_COMBOData", "Workshop interface 1,ESP32-S3 bench,Spare/old");
    put("device_name_Nullable", "0");
    put("serial_number", "53\\65\\72\\69\\65\\6E\\6E\\72\\2E");  // "Seriennr."
    put("serial_number_IsVisible", "1");
    put("serial_number_COMBOData", "None");
    put("serial_number_Nullable", "0");
    CVelkor_ESP32_GUI& g = MakeWindow("ann");

    const int name = RowOf(*g.m_Editor, "device_name");
    ASSERT_GE(name, 0);
    EXPECT_EQ(g.m_Editor->Item(name)->Kind(), browser::RowKind::kDropDown);
    auto* choice = static_cast<Fl_Choice*>(g.m_Editor->Item(name)->ValueWidget());
    EXPECT_EQ(MenuLabels(choice),
              (std::vector<std::string>{"Workshop interface 1", "ESP32-S3 bench", "Spare/old"}));
    const int serial = RowOf(*g.m_Editor, "serial_number");
    EXPECT_STREQ(g.m_Editor->Item(serial)->LabelBox()->label(), "Seriennr.");
    EXPECT_EQ(EntryOf(g.m_SortFieldChoice, "Seriennr."), serial + 1);
    EXPECT_EQ(EntryOf(g.m_FilterFieldChoice, "Seriennr."), serial + 1);
    bool inGrid = false;
    for (int c = 0; c < g.m_TabView->cols(); ++c)
        inGrid |= g.m_TabView->HeaderCaption(c) == "Seriennr.";
    EXPECT_TRUE(inGrid);
    const int seen = RowOf(*g.m_Editor, "last_seen");
    EXPECT_EQ(g.m_Editor->Item(seen)->Kind(), browser::RowKind::kDateTime);
    EXPECT_EQ(g.m_Editor->Item(RowOf(*g.m_Editor, "wifi_enabled"))->Kind(),
              browser::RowKind::kCheckBox);
    // A record whose name is an entry shows it chosen.
    g.LoadRecord(PageIds(g)[0]);
    EXPECT_EQ(g.m_Editor->ItemValue(name), "Workshop interface 1");
    SaveScreenshot(g, "browser-editor-rows.png");
}

TEST_F(Browser, AddedRecordAppearsAndRefusalsKeepTheForm) {
    CVelkor_ESP32_GUI& g = MakeWindow("eve");
    ASSERT_EQ(g.m_TabView->rows(), 3);
    g.m_AddNewButton->do_callback();
    EXPECT_FALSE(g.m_AddNewButton->visible());
    EXPECT_TRUE(g.m_DoneButton->visible());
    EXPECT_EQ(g.m_EditorMode, 1);
    EXPECT_EQ(g.m_Editor->ItemValue(RowOf(*g.m_Editor, "last_seen")), "");  // emptied

    // Each refusal names its field, sends nothing and keeps the form in its mode.
    Type(g, "device_name", "Bench unit");
    g.m_DoneButton->do_callback();
    Type(g, "serial_number", "VK-NEW-1");
    g.m_DoneButton->do_callback();
    Type(g, "can_channels", "4");
    g.m_DoneButton->do_callback();
    EXPECT_EQ(m_dialogs.alerts, (std::vector<std::string>{
                                    "Please  provide data for serial_number,",
                                    "Please  provide data for can_channels,",
                                    "Please  provide date(YYYY-MM-DD HH:MM:SS) for last_seen,"}));
    EXPECT_EQ(Service().Rows("SELECT COUNT(*) FROM Velkor_ESP32 WHERE user_id=1005"),
              std::vector<std::string>{"3"});
    EXPECT_EQ(g.m_EditorMode, 1);

    // A value the service refuses (a request over its size limit): its answer is shown and
    // the form stays as typed.
    Type(g, "last_seen", "2026-12-11 09:30:00");
    static_cast<Fl_Input*>(g.m_Editor->Item(RowOf(*g.m_Editor, "notes"))->ValueWidget())
        ->maximum_size(1 << 20);
    Type(g, "notes", std::string(300000, 'n'));
    g.m_DoneButton->do_callback();
    ASSERT_EQ(m_dialogs.alerts.size(), 4u);
    EXPECT_FALSE(m_dialogs.alerts[3].empty());
    EXPECT_EQ(g.m_EditorMode, 1);
    EXPECT_TRUE(g.m_DoneButton->visible());
    EXPECT_EQ(g.m_Editor->ItemValue(RowOf(*g.m_Editor, "serial_number")), "VK-NEW-1");

    Type(g, "notes", "Bay 9");
    Type(g, "wifi_enabled", "true");
    g.m_DoneButton->do_callback();
    EXPECT_EQ(m_dialogs.alerts.size(), 4u);
    EXPECT_EQ(g.m_EditorMode, 0);
    EXPECT_TRUE(g.m_AddNewButton->visible());
    EXPECT_FALSE(g.m_DoneButton->visible());
    const auto stored = Service().Rows(
        "SELECT CLSID, device_name, serial_number, notes, can_channels, wifi_enabled, last_seen "
        "FROM Velkor_ESP32 WHERE user_id=1005 AND serial_number='VK-NEW-1'");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].substr(36), "|Bench unit|VK-NEW-1|Bay 9|4|1|2026-12-11 09:30:00");
    // It shows on the page that was loaded after it.
    EXPECT_EQ(g.m_Browser.rowTotal, 4u);
    const auto ids = PageIds(g);
    EXPECT_NE(std::find(ids.begin(), ids.end(), stored[0].substr(0, 36)), ids.end());

    // Cancel leaves the mode and keeps the typed values.
    g.m_AddNewButton->do_callback();
    Type(g, "notes", "kept");
    g.m_CancelButton->do_callback();
    EXPECT_EQ(g.m_EditorMode, 0);
    EXPECT_TRUE(g.m_AddNewButton->visible());
    EXPECT_EQ(g.m_Editor->ItemValue(RowOf(*g.m_Editor, "notes")), "kept");
}

// The web database's hostile values typed into the form and the filter: each is stored and
// found exactly as typed, and nothing else in the database changes.
TEST_F(Browser, HostileValuesStoredAndFoundAsTyped) {
    const auto before = Service().Rows(
        "SELECT COUNT(*), SUM(LENGTH(notes)) FROM Velkor_ESP32 WHERE user_id<>1006 UNION ALL "
        "SELECT COUNT(*), SUM(LENGTH(password)) FROM redsparrow_users");
    CVelkor_ESP32_GUI& g = MakeWindow("hal");
    const int notes = RowOf(*g.m_Editor, "notes");
    int stored = 0;
    for (const std::string& v : testutil::HostileValues()) {
        SCOPED_TRACE(v.substr(0, 40));
        g.m_AddNewButton->do_callback();
        Type(g, "device_name", v.size() <= 64 ? v : "long");
        Type(g, "serial_number", "H" + std::to_string(stored));
        Type(g, "can_channels", "2");
        Type(g, "last_seen", "2026-12-11 10:00:00");
        Type(g, "notes", v);
        const std::string typed = g.m_Editor->ItemValue(notes);  // what the form holds
        g.m_DoneButton->do_callback();
        ASSERT_EQ(g.m_EditorMode, 0) << (m_dialogs.alerts.empty() ? "" : m_dialogs.alerts.back());
        ++stored;
        EXPECT_EQ(Service().Rows("SELECT notes FROM Velkor_ESP32 WHERE user_id=1006 AND "
                                 "serial_number='H" +
                                 std::to_string(stored - 1) + "'"),
                  std::vector<std::string>{typed});

        // Typed into the filter: "=" finds exactly that record; <> counts all the others.
        g.m_FilterFieldChoice->value(notes + 1);
        g.m_ComparisonChoice->value(EntryOf(g.m_ComparisonChoice, "="));
        g.m_CompareValue->value(typed.c_str());
        g.m_Browser.recordId.clear();
        g.m_FindButton->do_callback();
        ASSERT_FALSE(g.m_Browser.recordId.empty());
        EXPECT_EQ(Service().Rows("SELECT notes FROM Velkor_ESP32 WHERE CLSID='" +
                                 g.m_Browser.recordId + "'"),
                  std::vector<std::string>{typed});
        g.m_ComparisonChoice->value(EntryOf(g.m_ComparisonChoice, "<>"));
        g.m_FindButton->do_callback();
        EXPECT_EQ(g.m_Browser.rowTotal, static_cast<std::uint32_t>(stored - 1));
        g.m_FilterFieldChoice->value(0);
        g.m_FindButton->do_callback();
    }
    EXPECT_TRUE(m_dialogs.alerts.empty());
    EXPECT_EQ(
        Service().Rows("SELECT COUNT(*), SUM(LENGTH(notes)) FROM Velkor_ESP32 WHERE user_id<>1006 "
                       "UNION ALL SELECT COUNT(*), SUM(LENGTH(password)) FROM redsparrow_users"),
        before);
}

// A page or count that fails tells why in the status field, once; the page stays. Once the
// service answers again the message gives way.
TEST_F(Browser, FailedRequestsToldInTheStatusField) {
    CVelkor_ESP32_GUI& g = MakeWindow("ann");
    const auto page = PageIds(g);
    Service().Stop();
    g.m_NextButton->do_callback();
    const std::string status = g.m_StatusField->value();
    EXPECT_EQ(status.rfind("Database: ", 0), 0u) << status;
    EXPECT_GT(status.size(), std::string("Database: ").size());
    EXPECT_EQ(PageIds(g), page);
    EXPECT_TRUE(m_dialogs.alerts.empty());
    Service().Start();
    g.m_NextButton->do_callback();
    EXPECT_STREQ(g.m_StatusField->value(), "None");
    EXPECT_NE(PageIds(g), page);
}

// The service down when the window opens: the browser says why and offers its open button,
// which opens it once the service answers.
TEST_F(Browser, ServiceDownWhenTheWindowOpens) {
    Service().Stop();
    CVelkor_ESP32_GUI& g = MakeWindow("ann");
    EXPECT_EQ(g.m_pDb, nullptr);
    EXPECT_TRUE(g.m_DbOpenButton->visible());
    EXPECT_EQ(
        std::string(g.m_StatusField->value()).rfind("Database: the table cannot be opened: ", 0),
        0u)
        << g.m_StatusField->value();
    Service().Start();
    platform::SetConnectivityProbe([] { return 0; });
    g.m_DbOpenButton->do_callback();
    ASSERT_NE(g.m_pDb, nullptr);
    EXPECT_FALSE(g.m_DbOpenButton->visible());
    EXPECT_EQ(g.m_TabView->rows(), 5);
    EXPECT_STREQ(g.m_StatusField->value(), "None");
    // Opening again while it is open changes nothing.
    CBrowserTable* const table = g.m_pDb;
    const int rows = g.m_Editor->ItemCount();
    g.OpenBrowserTable();
    EXPECT_EQ(g.m_pDb, table);
    EXPECT_EQ(g.m_Editor->ItemCount(), rows);
}

// A page of real rows with the record form filled, picked by a click on the grid.
TEST_F(Browser, ClickedRowFillsTheForm) {
    CopyData("images");
    CVelkor_ESP32_GUI& g = MakeWindow("ann");
    g.m_NextButton->do_callback();
    g.m_TabView->SetRowClick(nullptr);
    std::string clicked;
    g.m_TabView->SetRowClick([&](const std::string& id) {
        clicked = id;
        g.LoadRecord(id);
    });
    // Through the X server, as the technician clicks: the third row of the page. On a busy
    // machine the window may be mapped only later, so the click is repeated until it lands.
    const std::string command =
        "xdotool mousemove --window " + std::to_string(g.m_Hwnd) + " 60 108 click 1 2>/dev/null";
    for (int attempt = 0; attempt < 20 && clicked.empty(); ++attempt) {
        Pump(0.3);
        ASSERT_EQ(std::system(command.c_str()), 0);
        for (int i = 0; i < 10 && clicked.empty(); ++i) Pump(0.05);
    }
    ASSERT_EQ(clicked, PageIds(g)[2]);
    EXPECT_EQ(g.m_Browser.recordId, clicked);
    EXPECT_EQ(g.m_Editor->ItemValue(RowOf(*g.m_Editor, "CLSID")), clicked);
    EXPECT_EQ(g.m_Editor->ItemValue(RowOf(*g.m_Editor, "serial_number")), "VK00000008");
    SaveScreenshot(g, "browser-page-with-record.png");
}

}  // namespace
