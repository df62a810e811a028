/*
 * Tests CFltfDBUtil's text helpers and HomePath: decoding of backslash-separated hex byte lists,
 * splitting on runs of delimiters, INI reads that answer the markers File Not Found and Error, and
 * the language file with its default texts. The ProgramFolder fixture points the module file name
 * at a temporary folder, so GetModuleDir answers that folder, and clears it again in TearDown so
 * later tests do not see it. The language tests depend on AppConfig.ini in that folder. Without
 * the file, the first language choice writes eng and makes the folders. With a language whose
 * folder is missing, defaults come back and nothing is written.
 */
#include "config/fltf_db_util.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "config/gui_text.h"
#include "platform/paths.h"
#include "temp_dir.h"

using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

// A program folder of the test's own: GetModuleDir() answers it.
class ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override { platform::SetModuleFileNameForTesting(dir / "velkor-tool"); }
    void TearDown() override { platform::SetModuleFileNameForTesting(""); }
    TempDir dir;
    CFltfDBUtil util;
};

}  // namespace

TEST(DecodeHexText, ByteListsAndPlainTexts) {
    CFltfDBUtil u;
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"plain text", "plain text"},  // no backslash: unchanged
        {"10", "10"},                  // two characters, no byte list
        {"41\\42", "AB"},
        {"48\\65\\6C\\6C\\6F", "Hello"},
        {"\\41", ""},          // empty first token ends the text
        {"Hello\\World", ""},  // a token without a leading hex digit gives 0
        {"41\\\\\\42", "AB"},  // a run of backslashes is one cut
        {"41\\zz\\42", "A"},
        {"141\\C3\\A4", "A\xC3\xA4"},  // low byte of a bigger number; UTF-8 bytes
        {"41\\", "A"},                 // trailing backslash: empty last token ends it
    };
    // Each token's hex value gives one byte, its low byte when larger, so 141 gives the same byte
    // as 41; a text with no backslash is kept as it is.
    for (const auto& c : cases) EXPECT_EQ(u.DecodeHexText(c.in), c.out) << c.in;
}

TEST(DecodeHexText, IntoBufferCountsBytesAndNeverOverflows) {
    CFltfDBUtil u;
    char buf[4];
    EXPECT_EQ(u.DecodeHexTextInto("41\\42", buf, sizeof buf), 2u);
    EXPECT_STREQ(buf, "AB");
    // With four bytes of room at most three are decoded before the terminator, and the count says
    // how many; a plain text is copied cut to fit and counts 0.
    EXPECT_EQ(u.DecodeHexTextInto("41\\42\\43\\44\\45", buf, sizeof buf), 3u);
    EXPECT_STREQ(buf, "ABC");
    EXPECT_EQ(u.DecodeHexTextInto("plain text", buf, sizeof buf), 0u);  // copied, cut, 0
    EXPECT_STREQ(buf, "pla");
}

TEST(SplitText, RunsOfDelimitersCountAsOneCut) {
    CFltfDBUtil u;
    std::map<int, std::string> t;
    // Each call replaces the map's entries, and a leading or trailing delimiter gives an empty
    // first or last entry.
    u.SplitText(";a;;b;", ";", t);
    EXPECT_EQ(t, (std::map<int, std::string>{{0, ""}, {1, "a"}, {2, "b"}, {3, ""}}));
    // Every character of the delimiter string cuts, so the run of carriage return and two line
    // feeds is one cut.
    u.SplitText("a\r\n\nb", "\r\n", t);
    EXPECT_EQ(t, (std::map<int, std::string>{{0, "a"}, {1, "b"}}));
    u.SplitText("", ";", t);
    EXPECT_EQ(t, (std::map<int, std::string>{{0, ""}}));
}

TEST_F(ProgramFolder, MarkersForMissingFileAndKey) {
    const std::string f = dir / "x.ini";
    EXPECT_EQ(util.ReadIniString(f, "s", "k"), "File Not Found");
    WriteFile(f, "[s]\nk=10\nbad=Error\nlong=" + std::string(3000, 'x') + "\n");
    EXPECT_EQ(util.ReadIniString(f, "s", "k"), "10");
    // A missing key and a stored Error both read as Error, so the two cannot be told apart.
    EXPECT_EQ(util.ReadIniString(f, "s", "none"), "Error");
    EXPECT_EQ(util.ReadIniString(f, "s", "bad"), "Error");
    EXPECT_EQ(util.ReadIniString(f, "s", "long").size(), 2023u);
    EXPECT_EQ(util.ReadIniValue(f, "s", "long").size(), 254u);
    EXPECT_EQ(util.ReadIniValue(dir / "none.ini", "s", "k"), "Error");
}

TEST_F(ProgramFolder, FirstLanguageChoiceWritesEngAndMakesFolders) {
    const std::string file = util.LanguageFile("Velkor_ESP32");
    // The path joins the program folder, the program name and the language with double slashes.
    EXPECT_EQ(file, dir.path() + "//Velkor_ESP32//eng//Velkor_ESP32.ini");
    EXPECT_EQ(util.ReadIniString(dir / "AppConfig.ini", "LANG_TEXT", "Velkor_ESP32"), "eng");
    EXPECT_TRUE(DirectoryExists(dir / "Velkor_ESP32/eng"));
    // The text-with-default rule now writes into the new folder.
    EXPECT_EQ(
        util.TextWithDefault(file, gui_text::kSection, gui_text::kDone.key, gui_text::kDone.def),
        "Done");
    EXPECT_EQ(util.ReadIniString(file, "GUI_TEXT", "Done"), "Done");
}

TEST_F(ProgramFolder, LanguageWithoutFolderGivesDefaultsAndWritesNothing) {
    WriteFile(dir / "AppConfig.ini", "[LANG_TEXT]\nVelkor_ESP32=deu\n");
    const std::string file = util.LanguageFile("Velkor_ESP32");
    EXPECT_EQ(file, dir.path() + "//Velkor_ESP32//deu//Velkor_ESP32.ini");
    // The deu folder is missing, so the default comes back and neither this call nor EnsureText
    // makes the folder.
    EXPECT_EQ(util.TextWithDefault(file, "GUI_TEXT", "Exit", "Exit"), "Exit");
    util.EnsureText(file, "GUI_TEXT", "Edit", "Edit");
    EXPECT_FALSE(platform::PathExists(dir / "Velkor_ESP32"));
}

TEST_F(ProgramFolder, StoredTextsAreDecodedAndMarkersRewritten) {
    ASSERT_TRUE(platform::MakeDirectory(dir / "t"));
    const std::string f = dir / "t/g.ini";
    WriteFile(f, "[GUI_TEXT]\nExit=45\\6E\\64\\65\nRowCount=10\nNew=Error\n");
    // A stored byte list is decoded on reading but stays stored as it is; 10 has no backslash and
    // is read as it stands; a stored Error is replaced by the default and written back.
    EXPECT_EQ(util.TextWithDefault(f, "GUI_TEXT", "Exit", "Exit"), "Ende");
    EXPECT_EQ(util.TextWithDefault(f, "GUI_TEXT", "RowCount", "5"), "10");
    EXPECT_EQ(util.TextWithDefault(f, "GUI_TEXT", "New", "Add New"), "Add New");
    EXPECT_EQ(util.ReadIniString(f, "GUI_TEXT", "New"), "Add New");
    EXPECT_EQ(util.ReadIniString(f, "GUI_TEXT", "Exit"), "45\\6E\\64\\65");  // kept as stored
}

// Every name length is safe, and the first call's path is kept for all later calls.
TEST(HomePath, FirstCallFixesThePath) {
    // HomePath keeps its first answer for the process, so this expects to be its first caller,
    // after HOME is set.
    setenv("HOME", "/home/tech", 1);
    const std::string first = HomePath("log.txt");
    EXPECT_EQ(first, "/home/tech/log.txt");
    EXPECT_EQ(HomePath(std::string(5000, 'n')), first);
    EXPECT_EQ(HomePath(""), first);
}
