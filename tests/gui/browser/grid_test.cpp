// The grid and the record editor on their own: what a page shows, where its captions come
// from, what a click hands over, and the editor's rows and values.
#include "gui_fixture.h"  // first: gtest must precede the X11 macros

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>

#include <ctime>
#include <filesystem>

#include "app/velkor_esp32_gui.h"
#include "browser/tab_view.h"
#include "browser/widget_scroll.h"
#include "platform/ini.h"

namespace fs = std::filesystem;
using browser::RowKind;
using testutil::GuiFixture;

namespace {

// The grid with its cell positions open to the test.
class Grid : public CVelkor_ESP32TabView {
public:
    using CVelkor_ESP32TabView::CVelkor_ESP32TabView;
    // A press and release of `button` in the middle of cell (row, col).
    void Click(int row, int col, int button) {
        int x, y, w, h;
        ASSERT_EQ(find_cell(CONTEXT_CELL, row, col, x, y, w, h), 0);
        Fl::e_x = x + w / 2;
        Fl::e_y = y + h / 2;
        Fl::e_keysym = FL_Button + button;
        Fl::e_state = button == 1 ? FL_BUTTON1 : FL_BUTTON3;
        Fl::e_number = FL_PUSH;
        handle(FL_PUSH);
        Fl::e_state = 0;
        Fl::e_number = FL_RELEASE;
        handle(FL_RELEASE);
    }
};

class Widgets : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        captions = ProgramDir() + "//Velkor_ESP32//eng//Velkor_ESP32.ini";
        fs::create_directories(ProgramDir() + "/Velkor_ESP32/eng");
        platform::WriteProfileString(ProgramDir() + "/AppConfig.ini", "LANG_TEXT", "Velkor_ESP32",
                                     "eng");
        window = std::make_unique<Fl_Window>(600, 400);
    }
    void TearDown() override {
        window.reset();
        GuiFixture::TearDown();
    }
    std::string captions;
    std::unique_ptr<Fl_Window> window;
};

TEST_F(Widgets, PageCellsAndCaptions) {
    platform::WriteProfileString(captions, "DB_TEXT", "serial_number", "53\\65\\72\\69\\65");
    platform::WriteProfileString(captions, "DB_TEXT", "notes", "Notes");
    auto* grid = new Grid(0, 0, 500, 250, "Velkor_ESP32", "Velkor_ESP32");
    window->end();
    window->show();
    const std::map<int, std::string> headers{{3, "serial_number"}, {7, "notes"}, {9, "extra"}};
    const std::map<std::string, std::string> rows{
        {"00000002_id-b", "VK2;;third;"},
        {"00000001_id-a", "VK1;two\r\nlines;"},
        {"00000003_id-c", "VK3;"},
    };
    grid->SetTableData(&headers, &rows);
    Pump(0.05);
    EXPECT_EQ(grid->cols(), 3);
    EXPECT_EQ(grid->rows(), 3);
    EXPECT_EQ(grid->HeaderCaption(0), "Serie");  // a byte-list caption, decoded
    EXPECT_EQ(grid->HeaderCaption(1), "Notes");
    EXPECT_EQ(grid->HeaderCaption(2), "extra");  // no caption key: the header text itself
    // Rows in key order, values cut at ";" with empty ones kept, line breaks removed.
    EXPECT_EQ(grid->CellText(0, 1), "twolines");
    EXPECT_EQ(grid->CellText(1, 0), "VK2");
    EXPECT_EQ(grid->CellText(1, 1), "");
    EXPECT_EQ(grid->CellText(1, 2), "third");
    EXPECT_EQ(grid->CellText(2, 1), "");  // fewer values than columns
    EXPECT_EQ(grid->CellText(3, 0), "");
    EXPECT_EQ(grid->RecordIdOfRow(1), "id-b");

    // Redrawing reads no file: the captions stay those read when the headers were set.
    fs::remove(ProgramDir() + "/Velkor_ESP32/eng/Velkor_ESP32.ini");
    grid->redraw();
    Pump(0.05);
    grid->SetTableData(&headers, &rows);  // the same headers: nothing read again
    EXPECT_EQ(grid->HeaderCaption(0), "Serie");
    const std::map<int, std::string> other{{0, "serial_number"}};
    grid->SetHeaders(&other);  // new headers are read: now without a caption file
    EXPECT_EQ(grid->HeaderCaption(0), "serial_number");
    EXPECT_EQ(grid->cols(), 1);
}

TEST_F(Widgets, LeftClickOnARowHandsOverItsRecordId) {
    auto* grid = new Grid(0, 0, 500, 250, "Velkor_ESP32", "Velkor_ESP32");
    window->end();
    window->show();
    std::vector<std::string> loaded;
    grid->SetRowClick([&](const std::string& id) { loaded.push_back(id); });
    const std::map<int, std::string> headers{{0, "a"}, {1, "b"}};
    const std::map<std::string, std::string> rows{{"00000001_id_a", "1;2;"},
                                                  {"00000002_id-b", "3;4;"}};
    grid->SetTableData(&headers, &rows);
    Pump(0.05);
    grid->Click(1, 1, 1);
    grid->Click(0, 0, 1);
    grid->Click(1, 0, 3);  // the right button loads nothing
    EXPECT_EQ(loaded, (std::vector<std::string>{"id-b", "id_a"}));  // after the first "_"

    // An empty page shows the header row only; nothing is there to click.
    const std::map<std::string, std::string> none;
    grid->SetTableData(&headers, &none);
    Pump(0.05);
    EXPECT_EQ(grid->rows(), 0);
    EXPECT_EQ(grid->cols(), 2);
    EXPECT_EQ(loaded.size(), 2u);
}

TEST_F(Widgets, EditorRowsTheirValuesAndWidth) {
    auto* editor = new CWidgetScroll(0, 0, 600, 140);
    window->end();
    window->show();
    const std::map<int, std::string> entries{{0, "USB"}, {1, "Wi-Fi/AP & more"}, {2, "MQTT"}};
    editor->AddItem("Record", "CLSID", RowKind::kText, FL_RED, false, nullptr);
    editor->AddItem("Name", "device_name", RowKind::kDropDown, FL_BLACK, true, &entries);
    editor->AddItem("CAN", "can_channels", RowKind::kInteger, FL_RED, true, nullptr);
    editor->AddItem("Volt", "supply_voltage", RowKind::kDecimal, FL_BLACK, true, nullptr);
    editor->AddItem("Seen", "last_seen", RowKind::kDateTime, FL_BLACK, true, nullptr);
    editor->AddItem("Wi-Fi", "wifi_enabled", RowKind::kCheckBox, FL_RED, true, nullptr);
    editor->AddItem("Notes", "notes", RowKind::kText, FL_BLACK, true, nullptr);
    Pump(0.05);
    ASSERT_EQ(editor->ItemCount(), 7);
    EXPECT_EQ(editor->ItemName(2), "can_channels");
    EXPECT_EQ(editor->ItemName(7), "None");
    EXPECT_EQ(editor->ItemValue(7), "None");
    EXPECT_FALSE(editor->SetItemValue(7, "x", FL_WHITE));
    EXPECT_FALSE(editor->Item(0)->ValueWidget()->active());
    EXPECT_EQ(editor->Item(0)->LabelBox()->labelcolor(), FL_RED);
    EXPECT_EQ(editor->Item(3)->y(), editor->y() + 3 * 25 + 1);

    // The date-time row starts with the local time, year first, then month, then day.
    char today[16];
    const std::time_t now = std::time(nullptr);
    std::strftime(today, sizeof today, "%Y-%m-%d", std::localtime(&now));
    EXPECT_EQ(editor->ItemValue(4).substr(0, 10), today);
    EXPECT_EQ(editor->ItemValue(4).size(), 19u);

    // The drop-down shows its entries as written and starts on the first.
    auto* choice = static_cast<Fl_Choice*>(editor->Item(1)->ValueWidget());
    ASSERT_EQ(choice->size(), 4);
    EXPECT_STREQ(choice->menu()[1].label(), "Wi-Fi/AP & more");
    EXPECT_EQ(editor->ItemValue(1), "USB");
    EXPECT_TRUE(editor->SetItemValue(1, "Wi-Fi/AP & more", FL_WHITE));
    EXPECT_EQ(editor->ItemValue(1), "Wi-Fi/AP & more");
    editor->SetItemValue(1, "no such entry", FL_WHITE);
    EXPECT_EQ(editor->ItemValue(1), "Wi-Fi/AP & more");

    EXPECT_EQ(editor->ItemValue(5), "false");
    editor->SetItemValue(5, "true", FL_WHITE);
    EXPECT_EQ(editor->ItemValue(5), "true");
    editor->SetItemValue(6, "two\r\nlines", FL_WHITE);
    EXPECT_EQ(editor->ItemValue(6), "twolines");
    editor->SetItemValue(6, "a\rb", FL_WHITE);  // a lone carriage return stays
    EXPECT_EQ(editor->ItemValue(6), "a\rb");
    EXPECT_EQ(editor->Item(6)->color(), FL_WHITE);

    // Resizing keeps every row's place and height and fits it to the new width.
    editor->resize(0, 0, 400, 140);
    for (int i = 0; i < editor->ItemCount(); ++i) {
        EXPECT_EQ(editor->Item(i)->w(), 380) << i;
        EXPECT_EQ(editor->Item(i)->h(), 25) << i;
    }
    editor->ClearItems();
    EXPECT_EQ(editor->ItemCount(), 0);
}

}  // namespace
