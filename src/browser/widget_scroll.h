// The record editor: a scrolled list of rows, one per visible column of the browsed table,
// each a caption and the input its column type calls for. It shows the record picked in the
// grid and collects a new record after "Add New"; the values it holds are texts.
#pragma once

#include <FL/Fl_Group.H>
#include <FL/Fl_Scroll.H>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "browser/editor_rows.h"

class Fl_Box;
class Fl_Check_Button;
class Fl_Choice;
class Fl_Float_Input;
class Fl_Input;
class Fl_Int_Input;
class Fl_Menu_;

// Adds one drop-down entry so that it shows exactly as written (the main window gives the
// menu helper every window of the program uses).
using EntryAdder = std::function<void(Fl_Menu_& menu, const std::string& text)>;

// One editor row: the caption box and the value input of its kind.
class ScrollItem : public Fl_Group {
public:
    ScrollItem(int x, int y, int w, int h, const std::string& caption, const std::string& name,
               browser::RowKind kind, Fl_Color captionColour, bool editable,
               const std::map<int, std::string>* entries, const EntryAdder& addEntry);
    ~ScrollItem() override;

    const std::string& Name() const { return m_Name; }
    browser::RowKind Kind() const { return m_Kind; }
    // The value as text: the input's text, the chosen entry, or "true"/"false".
    std::string Value() const;
    void SetValue(const std::string& text);
    Fl_Box* LabelBox() const { return m_LabelBox; }
    Fl_Widget* ValueWidget() const;

private:
    std::string m_Name;
    std::map<int, std::string> m_Entries;  // drop-down entries
    browser::RowKind m_Kind;
    Fl_Box* m_LabelBox = nullptr;
    Fl_Input* m_TextInput = nullptr;  // text and date-time rows
    Fl_Int_Input* m_IntInput = nullptr;
    Fl_Float_Input* m_FloatInput = nullptr;
    Fl_Choice* m_Choice = nullptr;
    Fl_Check_Button* m_CheckBox = nullptr;
};

class CWidgetScroll : public Fl_Scroll {
public:
    CWidgetScroll(int x, int y, int w, int h, const char* label = nullptr);
    ~CWidgetScroll() override;

    // Appends a row under the others (kind as RowKind numbers it).
    void AddItem(const std::string& caption, const std::string& name, browser::RowKind kind,
                 Fl_Color captionColour, bool editable, const std::map<int, std::string>* entries);
    // Removes every row (the browser is opened anew).
    void ClearItems();
    int ItemCount() const { return m_RowCount; }
    // "None" when there is no such row.
    std::string ItemName(int index) const;
    std::string ItemValue(int index) const;
    // Sets the row's value and colour; false when there is no such row.
    bool SetItemValue(int index, const std::string& text, Fl_Color colour);
    ScrollItem* Item(int index) const;

    void SetEntryAdder(EntryAdder addEntry) { m_AddEntry = std::move(addEntry); }

    // Every row keeps its place and height and takes the new width less the scroll bar's.
    void resize(int x, int y, int w, int h) override;

private:
    int m_RowCount = 0;
    std::vector<ScrollItem*> m_Items;  // children of the scroll area, in row order
    EntryAdder m_AddEntry;
};
