/*
 * Builds the rows of the record editor and the scrolled area that stacks them. Each ScrollItem is
 * a group that holds a caption box on the left and one value input picked by its RowKind. Value
 * and SetValue turn that input into text and back. CWidgetScroll places each new row kRowHeight
 * below the last one and keeps the rows in m_Items in row order, where ItemName, ItemValue and
 * SetItemValue reach them by index. ClearItems deletes the rows and returns the area to its top.
 * Each row uses the EntryAdder set by SetEntryAdder (or a local fallback) only while it is being
 * built, so a later SetEntryAdder does not change rows that already exist.
 */
#include "browser/widget_scroll.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Float_Input.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Int_Input.H>

#include <cstdio>
#include <ctime>

using browser::RowKind;

namespace {

// Each row sits this far below the one before it. AddItem puts row n at n*25 below the top of the
// area, so row 3 of an unscrolled area starts at y()+75+1.
constexpr int kRowHeight = 25;
// The caption box is this wide, and the value input gets the rest of the row. A 380-wide item
// therefore gets a 280-wide input at x+100.
constexpr int kCaptionWidth = 100;
constexpr Fl_Color kEditorColour = 55;

// Gives the current local time as year-month-day hour:minute:second, which date-time rows show
// when they are built.
std::string LocalTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[64];
    // tm_year counts from 1900 and tm_mon from zero, which is why 1900 and 1 are added.
    std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

// Without a helper of the window: add a placeholder no entry text has, then give the entry
// its text as it is (add() would read '/', '&', '|' and '_' in it).
void AddEntryPlainly(Fl_Menu_& menu, const std::string& text) {
    // menu.size() grows by one with each add, so every placeholder label differs from the others
    // and from any entry text.
    std::string placeholder(1, '\x01');
    placeholder += std::to_string(menu.size());
    const int index = menu.add(placeholder.c_str());
    menu.replace(index, text.c_str());
}

}  // namespace

// The Fl_Group constructor makes this group current, so the caption box and the value input built
// below become its children until end(). For a drop-down row given no entry map, no input is built
// at all.
ScrollItem::ScrollItem(int x, int y, int w, int h, const std::string& caption,
                       const std::string& name, RowKind kind, Fl_Color captionColour, bool editable,
                       const std::map<int, std::string>* entries, const EntryAdder& addEntry)
    : Fl_Group(x, y, w, h), m_Name(name), m_Kind(kind) {
    m_LabelBox = new Fl_Box(FL_UP_BOX, x, y, kCaptionWidth, h, nullptr);
    m_LabelBox->labelcolor(captionColour);
    // The caption is copied into the box and cut to at most 511 characters.
    m_LabelBox->copy_label(caption.substr(0, 511).c_str());
    const int vx = x + kCaptionWidth, vw = w - kCaptionWidth;
    Fl_Widget* value = nullptr;
    switch (kind) {
        case RowKind::kText:
        case RowKind::kDateTime:
            value = m_TextInput = new Fl_Input(vx, y, vw, h);
            // A date-time row starts out holding the current local time, so a new record gets a
            // stamp even if the user leaves the row untouched.
            if (kind == RowKind::kDateTime) m_TextInput->value(LocalTimeText().c_str());
            break;
        case RowKind::kInteger:
            value = m_IntInput = new Fl_Int_Input(vx, y, vw, h);
            break;
        case RowKind::kDecimal:
            value = m_FloatInput = new Fl_Float_Input(vx, y, vw, h);
            break;
        case RowKind::kCheckBox:
            value = m_CheckBox = new Fl_Check_Button(vx, y, vw, h);
            break;
        case RowKind::kDropDown:
            // Without an entry map the drop-down row has no input. Value then answers "0", and
            // SetValue does nothing.
            if (!entries) break;
            value = m_Choice = new Fl_Choice(vx, y, vw, h);
            m_Choice->down_box(FL_BORDER_BOX);
            // Entries are renumbered 0, 1, 2 in the map's key order, which matches the item index
            // each one gets in the choice. This lets m_Choice->value() be looked up in m_Entries.
            // For example, {5:"A", 9:"B"} is stored as {0:"A", 1:"B"}.
            for (const auto& [unused, text] : *entries) {
                m_Entries[static_cast<int>(m_Entries.size())] = text;
                addEntry ? addEntry(*m_Choice, text) : AddEntryPlainly(*m_Choice, text);
            }
            // The first entry starts out chosen.
            m_Choice->value(0);
            break;
    }
    if (value) {
        value->box(FL_UP_BOX);
        // The input is the resizable child, so when the row is widened the caption box keeps its
        // 100 pixels and the input takes the whole change.
        resizable(value);
        // A row that is not editable greys out its input, except a drop-down, which stays usable.
        if (!editable && !m_Choice) value->deactivate();
    }
    end();
}

ScrollItem::~ScrollItem() = default;

// Each row sets at most one of these pointers, so the order of the tests does not matter. A
// drop-down row built without entries gets null here.
Fl_Widget* ScrollItem::ValueWidget() const {
    if (m_TextInput) return m_TextInput;
    if (m_IntInput) return m_IntInput;
    if (m_FloatInput) return m_FloatInput;
    if (m_Choice) return m_Choice;
    return m_CheckBox;
}

// A row with no input gives its kind's neutral text. A drop-down gives the chosen entry's text,
// not its index.
std::string ScrollItem::Value() const {
    switch (m_Kind) {
        case RowKind::kText:
        case RowKind::kDateTime:
            return m_TextInput ? m_TextInput->value() : "";
        case RowKind::kInteger:
            return m_IntInput ? m_IntInput->value() : "0";
        case RowKind::kDecimal:
            return m_FloatInput ? m_FloatInput->value() : "0.0";
        case RowKind::kDropDown: {
            if (!m_Choice || m_Entries.empty()) return "0";
            // When nothing is chosen the choice reports -1, which is not a key, so the result is
            // "0".
            const auto it = m_Entries.find(m_Choice->value());
            return it == m_Entries.end() ? "0" : it->second;
        }
        case RowKind::kCheckBox:
            return m_CheckBox && m_CheckBox->value() ? "true" : "false";
    }
    return "";
}

void ScrollItem::SetValue(const std::string& text) {
    switch (m_Kind) {
        case RowKind::kText:
        case RowKind::kDateTime: {
            std::string shown = text;
            // Line breaks are taken out of text shown in a one-line input. Carriage returns go
            // only when a newline is present, so "a\r\nb" shows "ab" while a lone "a\rb" is kept
            // as it is.
            if (shown.find('\n') != std::string::npos) {
                std::erase(shown, '\r');
                std::erase(shown, '\n');
            }
            if (m_TextInput) m_TextInput->value(shown.c_str());
            break;
        }
        case RowKind::kInteger:
            if (m_IntInput) m_IntInput->value(text.c_str());
            break;
        case RowKind::kDecimal:
            if (m_FloatInput) m_FloatInput->value(text.c_str());
            break;
        case RowKind::kDropDown:
            // The entry is chosen by its text and the first match wins. Text that matches no entry
            // leaves the current choice as it was.
            for (const auto& [index, entry] : m_Entries) {
                if (entry == text && m_Choice) {
                    m_Choice->value(index);
                    break;
                }
            }
            break;
        case RowKind::kCheckBox:
            // Only the exact text "true" ticks the box; "1" or "TRUE" clears it.
            if (m_CheckBox) m_CheckBox->value(text == "true" ? 1 : 0);
            break;
    }
}

CWidgetScroll::CWidgetScroll(int x, int y, int w, int h, const char* label)
    : Fl_Scroll(x, y, w, h) {
    // The label is copied, so the caller's buffer need not outlive the widget.
    if (label) copy_label(label);
    color(kEditorColour);
    box(FL_BORDER_BOX);
    // end() closes the group, so later widgets are not added to it by accident. Rows come in only
    // through add() in AddItem.
    end();
}

CWidgetScroll::~CWidgetScroll() = default;

void CWidgetScroll::AddItem(const std::string& caption, const std::string& name, RowKind kind,
                            Fl_Color captionColour, bool editable,
                            const std::map<int, std::string>* entries) {
    // Subtracting yposition() puts a row appended while the area is scrolled under the last row
    // rather than at the visible top; the +1 clears the border. With 4 rows, scrolled down by 30,
    // this is y()+100-30+1.
    const int rowY = y() + kRowHeight * m_RowCount - yposition() + 1;
    // No group is current while the row is built, so the row's Fl_Group does not attach itself to
    // a group the caller has open. The caller's group is restored afterwards, and add() then puts
    // the row in this scroll area.
    Fl_Group* current = Fl_Group::current();
    Fl_Group::current(nullptr);
    // w()-20 leaves room for the vertical scroll bar.
    auto* item = new ScrollItem(x() + 1, rowY, w() - 20, kRowHeight, caption, name, kind,
                                captionColour, editable, entries, m_AddEntry);
    Fl_Group::current(current);
    add(item);
    m_Items.push_back(item);
    ++m_RowCount;
    redraw();
}

void CWidgetScroll::ClearItems() {
    for (ScrollItem* item : m_Items) {
        // Each row is removed from the children before it is deleted. Resetting m_RowCount and
        // scrolling to the top lets the next AddItem start again at the first row position.
        remove(item);
        delete item;
    }
    m_Items.clear();
    m_RowCount = 0;
    scroll_to(0, 0);
    redraw();
}

ScrollItem* CWidgetScroll::Item(int index) const {
    // m_RowCount grows and resets together with m_Items, so this bound also keeps the vector index
    // in range.
    if (index < 0 || index >= m_RowCount) return nullptr;
    return m_Items[static_cast<std::size_t>(index)];
}

std::string CWidgetScroll::ItemName(int index) const {
    const ScrollItem* item = Item(index);
    return item ? item->Name() : "None";
}

std::string CWidgetScroll::ItemValue(int index) const {
    const ScrollItem* item = Item(index);
    return item ? item->Value() : "None";
}

bool CWidgetScroll::SetItemValue(int index, const std::string& text, Fl_Color colour) {
    ScrollItem* item = Item(index);
    if (!item) return false;
    item->SetValue(text);
    // Both the row group and its value input take the colour; the caption box keeps its own.
    item->color(colour);
    if (Fl_Widget* value = item->ValueWidget()) value->color(colour);
    item->redraw();
    return true;
}

void CWidgetScroll::resize(int x, int y, int w, int h) {
    // Each row keeps its x, y and height, and its width becomes the new width less 20. Only then
    // does Fl_Scroll lay out the area at its new size.
    for (ScrollItem* item : m_Items) item->resize(item->x(), item->y(), w - 20, item->h());
    Fl_Scroll::resize(x, y, w, h);
}
