#include "platform/ini.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "temp_dir.h"

using platform::ReadProfileString;
using platform::WriteProfileString;
using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

TEST(Ini, ReadsWithWindowsSemantics) {
    TempDir dir;
    const std::string f = dir / "a.ini";
    WriteFile(f,
              "; comment\r\n[Main]\r\n  Key = value with blanks  \r\nQuoted=\"  q  \"\r\n"
              "Single='s'\r\nEmpty=\r\n[other]\r\nkey=wrong\r\n[MAIN]\r\nlate=no\r\n");
    struct Case {
        const char *section, *key, *expected;
    } cases[] = {
        {"Main", "Key", "value with blanks"},
        {"main", "KEY", "value with blanks"},  // case-insensitive section and key
        {"Main", "Quoted", "  q  "},           // one pair of quotes removed, inside kept
        {"Main", "Single", "s"},
        {"Main", "Empty", ""},
        {"Main", "missing", "DEF"},
        {"Main", "late", "DEF"},  // only the first matching section counts
        {"other", "key", "wrong"},
        {"nosection", "key", "DEF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadProfileString(f, c.section, c.key, "DEF", 2024), c.expected)
            << c.section << "/" << c.key;
}

TEST(Ini, MissingFileGivesDefaultAndBufferLimitsLength) {
    TempDir dir;
    EXPECT_EQ(ReadProfileString(dir / "none.ini", "s", "k", "Error", 2024), "Error");
    WriteFile(dir / "b.ini", "[s]\nk=" + std::string(300, 'x') + "\n");
    EXPECT_EQ(ReadProfileString(dir / "b.ini", "s", "k", "", 255).size(), 254u);
}

TEST(Ini, WriteCreatesReplacesAndKeepsOtherLines) {
    TempDir dir;
    const std::string f = dir / "c.ini";
    ASSERT_TRUE(WriteProfileString(f, "LANG_TEXT", "Velkor_ESP32", "eng"));
    EXPECT_EQ(ReadFile(f), "[LANG_TEXT]\nVelkor_ESP32=eng\n");

    WriteFile(f, "; keep me\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    ASSERT_TRUE(WriteProfileString(f, "a", "X", "10"));  // replaced in place
    ASSERT_TRUE(WriteProfileString(f, "A", "z", "3"));   // appended to its section
    ASSERT_TRUE(WriteProfileString(f, "C", "w", "4"));   // new section at the end
    EXPECT_EQ(ReadFile(f),
              "; keep me\r\n[A]\r\nX=10\r\nz=3\r\n\r\n[B]\r\ny=2\r\n\r\n[C]\r\nw=4\r\n");
}

TEST(Ini, WriteIntoMissingFolderFailsAndLeavesNothing) {
    TempDir dir;
    EXPECT_FALSE(WriteProfileString(dir / "no/such.ini", "s", "k", "v"));
}

// Readers never see a half-written file: every write replaces the file whole, and no
// temporary file is left beside it.
TEST(Ini, WritesReplaceTheFileWhole) {
    TempDir dir;
    const std::string f = dir / "d.ini";
    WriteFile(f, "[s]\nk=" + std::string(20000, 'a') + "\n");
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop) {
            std::string v = ReadProfileString(f, "s", "k", "MISSING", 100000);
            if (v.size() != 20000 || v.find_first_not_of(v[0]) != std::string::npos) ++torn;
        }
    });
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(WriteProfileString(f, "s", "k", std::string(20000, i % 2 ? 'b' : 'c')));
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

// No section, key or value written can change the file's structure: line breaks become blanks,
// a ']' ending a section name early and a '=' ending a key early become '_', as does a '[' or
// ';' that would start a key. Every other entry reads as before, and what was written is found
// again under the name it was written with.
TEST(Ini, WrittenTextsCannotAddSectionsOrKeys) {
    struct Write {
        std::string section, key, value;
    };
    struct Case {
        const char* name;
        std::vector<Write> writes;
        std::string readBack;  // the last write's value as read back under its own names
        int sections, lines;   // of the file afterwards
    } cases[] = {
        {"LF in a value (a caption from the server)",
         {{"DB_TEXT", "x", "x\n[LANG_TEXT]\nVelkor_ESP32=../../evil"}},
         "x [LANG_TEXT] Velkor_ESP32=../../evil",
         3,
         8},
        {"CR LF and a lone CR in a value",
         {{"DB_TEXT", "x", "a\r\n[LANG_TEXT]\rVelkor_ESP32=../../evil"}},
         "a [LANG_TEXT] Velkor_ESP32=../../evil",
         3,
         8},
        {"LF in a key (a column name from the server)",
         {{"DB_TEXT", "col\n[LANG_TEXT]\nVelkor_ESP32", "../../evil"}},
         "../../evil",
         3,
         8},
        {"'=' in a key", {{"LANG_TEXT", "Velkor_ESP32=../../evil", "caption"}}, "caption", 3, 8},
        {"']' in a section name",
         {{"LANG_TEXT] x", "Velkor_ESP32", "../../evil"}},
         "../../evil",
         4,
         10},
        {"LF in a section name",
         {{"S\n[LANG_TEXT]", "Velkor_ESP32", "../../evil"}},
         "../../evil",
         4,
         10},
        {"a key that reads as a section, then one more key",
         {{"DB_TEXT", "[LANG_TEXT]", "1"}, {"DB_TEXT", "Velkor_ESP32", "../../evil"}},
         "../../evil",
         3,
         9},
        {"a key that reads as a comment, written twice",
         {{"DB_TEXT", ";c", "1"}, {"DB_TEXT", ";c", "2"}},
         "2",
         3,
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string f = dir / "Velkor_ESP32.ini";
        // The section written to comes first, so a section made by the write would be the first
        // [LANG_TEXT] the reader meets.
        WriteFile(f, "[DB_TEXT]\nA=a\n\n[LANG_TEXT]\nOther=1\n\n[S]\n");
        for (const Write& w : c.writes)
            ASSERT_TRUE(WriteProfileString(f, w.section, w.key, w.value));
        const std::string text = ReadFile(f);
        EXPECT_EQ(ReadProfileString(f, "LANG_TEXT", "Velkor_ESP32", "DEF", 2024), "DEF") << text;
        EXPECT_EQ(ReadProfileString(f, "LANG_TEXT", "Other", "DEF", 2024), "1") << text;
        EXPECT_EQ(ReadProfileString(f, "DB_TEXT", "A", "DEF", 2024), "a") << text;
        const Write& last = c.writes.back();
        EXPECT_EQ(ReadProfileString(f, last.section, last.key, "DEF", 2024), c.readBack) << text;
        int sections = 0, lines = 0;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line); ++lines)
            if (!line.empty() && line[0] == '[') ++sections;
        EXPECT_EQ(sections, c.sections) << text;
        EXPECT_EQ(lines, c.lines) << text;
        EXPECT_EQ(text.find('\r'), std::string::npos) << text;
    }
}
