// The field descriptions of CFltfDBUtil: what the record editor knows of each column of the
// browsed table, and the checks a typed value must pass before a record is saved.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "config/fltf_db_util.h"
#include "config/sql_types.h"

namespace {

// The caption file's section that holds every column's attributes.
constexpr const char* kSection = "DB_TEXT";

// Removes every white-space character, so "int (11)" is stored as "int(11)".
std::string WithoutSpace(const std::string& text) {
    std::string out;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) out.push_back(c);
    return out;
}

// Characters, not bytes: a UTF-8 sequence counts once.
std::size_t CharacterCount(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // Skips UTF-8 continuation bytes (10xxxxxx), so the two-byte "é" counts once.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string Flag(bool value) {
    return value ? "1" : "0";
}

}  // namespace

void CFltfDBUtil::RegisterField(const std::string& captionFile, const std::string& name,
                                const std::string& type, int maxLength, bool nullable,
                                bool autoIncrement) {
    FieldDescription field;
    field.name = name;
    field.type = WithoutSpace(type);
    // Blob columns are dropped before any INI read or write, so they get no field index.
    if (field.type == "longblob" || field.type == "blob") return;
    field.maxLength = maxLength;
    field.autoIncrement = autoIncrement;  // always the server's word, never the file's
    const std::string caption = ReadIniString(captionFile, kSection, name);
    // A marker means the caption file is missing or has no caption for this column. On that first
    // meeting, the five default keys are written and the server's flags are taken.
    if (IsIniMarker(caption)) {
        WriteIniString(captionFile, kSection, name, name);
        WriteIniString(captionFile, kSection, name + "_IsVisible", "1");
        WriteIniString(captionFile, kSection, name + "_COMBOData", "None");
        WriteIniString(captionFile, kSection, name + "_Nullable", Flag(nullable));
        WriteIniString(captionFile, kSection, name + "_AutoIncrement", Flag(autoIncrement));
        field.nullable = nullable;
        field.comboData = "None";
        field.caption = name;
    } else {
        // A key missing beside a stored caption: the server's flag, no drop-down, and hidden
        // (as the grid's column set-up hides it).
        const std::string nullText = ReadIniString(captionFile, kSection, name + "_Nullable");
        // Only a stored "1" makes the column nullable; any other stored text makes it not
        // nullable.
        field.nullable = IsIniMarker(nullText) ? nullable : nullText == "1";
        // Only a stored "1" makes the column visible, so a missing key (a marker) hides it.
        field.visible = ReadIniString(captionFile, kSection, name + "_IsVisible") == "1";
        const std::string combo = ReadIniString(captionFile, kSection, name + "_COMBOData");
        // An empty value and a marker both mean no drop-down.
        field.comboData = IsIniMarker(combo) || combo.empty() ? "None" : combo;
        field.caption = caption.empty() ? name : caption;
    }
    // The field's index is its position in registration order.
    m_Fields.push_back(field);
}

void CFltfDBUtil::ClearFields() {
    m_Fields.clear();
}

int CFltfDBUtil::FieldCount() const {
    return static_cast<int>(m_Fields.size());
}

const FieldDescription* CFltfDBUtil::Field(int index) const {
    // Out-of-range indices give nullptr, which every accessor below turns into an empty text or
    // false.
    if (index < 0 || index >= FieldCount()) return nullptr;
    return &m_Fields[static_cast<std::size_t>(index)];
}

std::string CFltfDBUtil::FieldName(int index) const {
    const FieldDescription* f = Field(index);
    return f ? f->name : std::string();
}

std::string CFltfDBUtil::FieldType(int index) const {
    const FieldDescription* f = Field(index);
    return f ? f->type : std::string();
}

bool CFltfDBUtil::IsFieldNullable(int index) const {
    const FieldDescription* f = Field(index);
    return f && f->nullable;
}

bool CFltfDBUtil::IsFieldAutoIncrement(int index) const {
    const FieldDescription* f = Field(index);
    return f && f->autoIncrement;
}

bool CFltfDBUtil::IsFieldVisible(int index) const {
    const FieldDescription* f = Field(index);
    return f && f->visible;
}

std::string CFltfDBUtil::FieldCaption(int index) const {
    const FieldDescription* f = Field(index);
    if (!f) return std::string();
    char buffer[512];
    // The caption is decoded into 512 bytes, so a longer result is cut to 511 bytes.
    DecodeHexTextInto(f->caption, buffer, sizeof buffer);
    return buffer;
}

bool CFltfDBUtil::GetComboData(int index, std::map<int, std::string>& entries) const {
    const FieldDescription* f = Field(index);
    // For "None" it returns false before clearing, so the caller's map keeps its contents.
    if (!f || f->comboData == "None") return false;
    entries.clear();
    std::map<int, std::string> parts;
    SplitText(f->comboData, ",", parts);
    for (const auto& [unused, part] : parts)
        if (!part.empty()) entries[static_cast<int>(entries.size())] = part;
    return true;
}

bool CFltfDBUtil::ValidateField(const std::string& name, const std::string& value,
                                std::string& message) const {
    // The first description whose name matches when both are lower-cased is used.
    const auto it = std::find_if(m_Fields.begin(), m_Fields.end(), [&](const FieldDescription& f) {
        return config::LowerCase(f.name) == config::LowerCase(name);
    });
    if (it == m_Fields.end()) return true;
    char shown[512];
    // The column name is decoded for the message, cut to 511 bytes like captions.
    DecodeHexTextInto(name, shown, sizeof shown);
    char text[1024];
    // Types as stored: only the server's own lower-case spelling is checked.
    const std::string& type = it->type;
    // The length check comes first, so an over-long varchar reports only its length, whether or
    // not the column is nullable.
    if (type == "varchar" && CharacterCount(value) > static_cast<std::size_t>(it->maxLength)) {
        std::snprintf(text, sizeof text, "%s %d %s %s,", "Only", it->maxLength,
                      "characters are allowed for", shown);
    } else if ((type == "varchar" || config::IsIntegerType(type) || config::IsDecimalType(type)) &&
               value.empty() && !it->nullable) {
        std::snprintf(text, sizeof text, "%s  %s %s,", "Please", "provide data for", shown);
    } else if (type == "datetime" && value.empty()) {
        std::snprintf(text, sizeof text, "%s  %s %s,", "Please",
                      "provide date(YYYY-MM-DD HH:MM:SS) for", shown);
    } else {
        // Other types, and values that pass these checks, are valid.
        return true;
    }
    // Every message ends with ",".
    message = text;
    return false;
}
