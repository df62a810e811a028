// Settings and changeable window texts: INI access with its result markers, the text-with-
// default rule, the language choice and the hexadecimal byte-list encoding of INI values.
// A non-polymorphic second base of every window class, so each window reads its own texts.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

// Markers the INI reader answers instead of a value.
inline constexpr const char* kIniFileNotFound = "File Not Found";
inline constexpr const char* kIniError = "Error";

// True for either marker: callers treat both as a missing value.
bool IsIniMarker(const std::string& value);

// One column of the browsed table as the record editor shows it: what the server says about
// it and what [DB_TEXT] of the caption file adds (caption, visibility, drop-down entries).
struct FieldDescription {
    std::string name;
    std::string type;  // the SQL type as the server gives it, white space removed
    int maxLength = 0;
    bool nullable = false;       // an empty value is allowed
    bool autoIncrement = false;  // the server fills it (the key column)
    bool visible = true;         // shown in the editor and the choices
    std::string comboData;       // "None", or drop-down entries separated by ","
    std::string caption;         // as stored: may be a byte list
};

class CFltfDBUtil {
public:
    // Folder of the running executable (no trailing separator).
    std::string GetModuleDir() const;

    // [section] key of file; "File Not Found" when the file is missing, "Error" when the key
    // is absent (or holds "Error"). At most 2023 characters.
    std::string ReadIniString(const std::string& file, const std::string& section,
                              const std::string& key) const;
    void WriteIniString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) const;

    // Shorter reader: the value or "Error", at most 254 characters, no file check.
    std::string ReadIniValue(const std::string& file, const std::string& section,
                             const std::string& key) const;

    // Creates one folder level; callers may ignore the result.
    bool CreateDir(const std::string& path) const;

    // A text of at least two '\'-separated parts is a byte list: each part is a hexadecimal
    // number whose low byte is the next byte; a part that does not start with a hex digit
    // yields a 0 byte, which ends the text. Other texts come back unchanged.
    std::string DecodeHexText(const std::string& text) const;

    // The same bytes into buffer (at most size - 1 of them, then a NUL); returns how many.
    // A plain text is copied (and terminated) and 0 is returned.
    std::size_t DecodeHexTextInto(const std::string& text, char* buffer, std::size_t size) const;

    // Cuts text at every run of delimiter characters; tokens keyed 0, 1, 2, ...
    void SplitText(const std::string& text, const std::string& delimiters,
                   std::map<int, std::string>& out) const;

    // Writes `def` under the key when it reads back as a marker (first text pass).
    void EnsureText(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& def) const;

    // The text-with-default rule for a widget's text: a marker writes and gives the default,
    // a stored value is decoded with DecodeHexText.
    std::string TextWithDefault(const std::string& file, const std::string& section,
                                const std::string& key, const std::string& def) const;

    // The language choice for `name` (key in [LANG_TEXT] of AppConfig.ini, "eng" written and
    // the folders <exe>//name and <exe>//name//eng made when missing); returns the text file
    // <exe>//name//<lang>//name.ini.
    std::string LanguageFile(const std::string& name) const;

    // <exe>//AppConfig.ini
    std::string AppConfigFile() const;

    // Field descriptions of the browsed table, numbered 0, 1, 2, ... in registration order.
    // Registers one column: its [DB_TEXT] attributes are read from `captionFile`, or, the
    // first time the column is met, its defaults are written there (caption = name, visible,
    // no drop-down, the two flags). Blob columns are not registered.
    void RegisterField(const std::string& captionFile, const std::string& name,
                       const std::string& type, int maxLength, bool nullable, bool autoIncrement);
    void ClearFields();
    int FieldCount() const;
    // Out-of-range indices give empty texts and false.
    std::string FieldName(int index) const;
    std::string FieldType(int index) const;
    bool IsFieldNullable(int index) const;
    bool IsFieldAutoIncrement(int index) const;
    bool IsFieldVisible(int index) const;
    // The caption, decoded when it is a byte list.
    std::string FieldCaption(int index) const;
    // The drop-down entries under 0, 1, 2, ...; false (map untouched) for "None".
    bool GetComboData(int index, std::map<int, std::string>& entries) const;
    const FieldDescription* Field(int index) const;

    // Checks a value typed for the column `name` (compared case-insensitively); false with
    // the message the user is shown. A column without a description is always valid.
    bool ValidateField(const std::string& name, const std::string& value,
                       std::string& message) const;

private:
    std::vector<FieldDescription> m_Fields;
};

// base + separator + name, base = $HOME, else $HOME_PATH, else "."; computed by the first
// call and returned unchanged by every later one (their names are ignored).
std::string HomePath(const std::string& name);

// The path exists and is a folder.
bool DirectoryExists(const std::string& path);
