// Reading the sealed manifest: entries recorded by CLSID, the version list, the transfer flag,
// local folders made below the program folder, downloads planned only for a sound manifest.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "firmware/manifest.h"
#include "firmware/version_choice.h"
#include "platform/paths.h"
#include "support/key_text.h"
#include "support/sealed_file.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Members = std::map<std::string, std::string>;

// One entry's JSON object: every member the manifest needs, `changes` replacing or adding
// members, a value of "-" leaving the member out.
std::string Entry(const std::string& clsid, Members changes = {}) {
    // These defaults make a valid Embedded entry; the remote key is Remotefolder, "//" and
    // RemotefileName.
    Members m = {{"APP_UUID", "uuid-" + clsid},
                 {"Localfolder", "Firmware"},
                 {"Remotefolder", "Velkor_ESP32_XX//Firmware"},
                 {"FwVersionInfo", "1.0.0-2025"},
                 {"ReleaseNote", "note"},
                 {"FileType", "bin"},
                 {"RemotefileName", clsid + ".dfu"},
                 {"LocalfileName", clsid + ".dfu"},
                 {"FileCRC", "123"},
                 {"AppType", "Embedded"},
                 {"CLSID", clsid}};
    for (const auto& [k, v] : changes) m[k] = v;
    std::string json = "{";
    // std::map iterates in key order, so members come out in alphabetical order rather than in the
    // order listed.
    for (const auto& [k, v] : m) {
        // A value of "-" drops the member, so a test can leave out CLSID or FileCRC.
        if (v == "-") continue;
        if (json.size() > 1) json += ",";
        std::string escaped;
        // Only backslashes are doubled, so a Localfolder of a\b reaches the parser intact; the
        // values used here contain no quotes.
        for (char c : v) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
        json += "\"" + k + "\":\"" + escaped + "\"";
    }
    return json + "}";
}

// apps persists across the Read calls within one test, which lets tests see what a failed read
// keeps or clears.
class ManifestTest : public ::testing::Test {
protected:
    // Seals `json` under the manifest's key into the program folder.
    void Write(const std::string& json, const std::string& keySource = "") {
        // Sealing with a different key source gives a file that Read opens only when given that
        // same source.
        testutil::WriteFile(Path(), SealPayload(json, firmware::ManifestKeyText(keySource)));
    }
    firmware::ManifestPlan Read(const std::string& keySource = "") {
        // ReadManifest fills apps and creates local folders below dir as a side effect.
        return firmware::ReadManifest(Path(), keySource, dir, apps);
    }
    std::string Path() const { return firmware::ManifestPath(dir); }

    testutil::TempDir tmp;
    std::string dir = tmp / "program";
    AppInfoMap apps;

    void SetUp() override { fs::create_directory(dir); }
};

}  // namespace

TEST_F(ManifestTest, RecordsEntriesListsVersionsAndPlansDownloads) {
    Write(
        "{\"Velkor\":{\"App1\":" + Entry("{B}", {{"FwVersionInfo", "1.2.3-2024"}}) +
        ",\"App2\":" + Entry("{A}", {{"FwVersionInfo", "1.2.3-2025"}, {"FileCRC", "4294967295"}}) +
        "},\"Tools\":[" + Entry("{C}", {{"AppType", "Document"}, {"Localfolder", ""}}) + "]}");
    const firmware::ManifestPlan plan = Read();
    ASSERT_TRUE(plan.ok) << plan.reason;
    EXPECT_TRUE(plan.opened);
    // Only two versions are listed from three entries; the Document entry's default version does
    // not appear.
    EXPECT_EQ(plan.versions, (std::vector<std::string>{"1.2.3-2024", "1.2.3-2025"}));
    ASSERT_EQ(apps.size(), 3u);
    EXPECT_EQ(apps["{A}"].APP_UUID, "uuid-{A}");
    EXPECT_EQ(apps["{A}"].RemotefileName, "{A}.dfu");
    ASSERT_EQ(plan.downloads.size(), 3u);
    // Downloads follow manifest order: App1 {B}, App2 {A}, then the Tools entry {C}.
    const auto& [key, item] = plan.downloads[1];
    EXPECT_EQ(key, "Velkor_ESP32_XX//Firmware//{A}.dfu");
    // 4294967295, the largest 32-bit value, is accepted.
    EXPECT_EQ(item.crc, 4294967295u);
    EXPECT_EQ(item.localPath, dir + "/Firmware/{A}.dfu");
    EXPECT_EQ(item.appUuid, "uuid-{A}");
    EXPECT_EQ(item.fileType, "bin");
    EXPECT_EQ(plan.downloads[2].second.localPath, dir + "/{C}.dfu");  // empty Localfolder
    EXPECT_TRUE(fs::is_directory(dir + "/Firmware"));
}

TEST_F(ManifestTest, TransferFlagByGroupTypeAndVersionSuffix) {
    // Per the cases: only Embedded entries in the groups "Velkor" or "RIVI", matched
    // case-sensitively, can set the flag. "-2024" and a bare "2024" leave it off, while "-2025",
    // "-2026" and "1.2.3" with no suffix set it.
    struct {
        const char* group;
        const char* type;
        const char* version;
        bool flag;
    } cases[] = {
        {"Velkor", "Embedded", "1.2.3-2024", false}, {"Velkor", "Embedded", "1.2.3-2025", true},
        {"RIVI", "Embedded", "0.9-2026", true},      {"RIVI", "Embedded", "2024", false},
        {"Velkor", "Embedded", "1.2.3", true},       {"Others", "Embedded", "1.2.3-2025", false},
        {"Velkor", "Document", "1.2.3-2025", false}, {"velkor", "Embedded", "1.2.3-2025", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.group) + " " + c.type + " " + c.version);
        Write(std::string("{\"") + c.group + "\":{\"A\":" +
              Entry("{X}", {{"AppType", c.type}, {"FwVersionInfo", c.version}}) + "}}");
        ASSERT_TRUE(Read().ok);
        EXPECT_EQ(apps["{X}"].transferFlag, c.flag);
    }
}

TEST_F(ManifestTest, NestedLocalFolderIsMadeLevelByLevel) {
    // Backslash and slash both split folder levels, so a\b/c becomes three nested folders.
    Write("{\"Velkor\":{\"A\":" + Entry("{X}", {{"Localfolder", "a\\b/c"}}) + "}}");
    const firmware::ManifestPlan plan = Read();
    ASSERT_TRUE(plan.ok) << plan.reason;
    EXPECT_TRUE(fs::is_directory(dir + "/a/b/c"));
    EXPECT_EQ(plan.downloads[0].second.localPath, dir + "/a/b/c/{X}.dfu");
}

TEST_F(ManifestTest, FirstEntryOfACLSIDIsKeptAndBothFilesAreFetched) {
    Write("{\"Velkor\":{\"A\":" + Entry("{X}", {{"FwVersionInfo", "1.0-2025"}}) + ",\"B\":" +
          Entry("{X}", {{"FwVersionInfo", "2.0-2025"}, {"RemotefileName", "other.dfu"}}) + "}}");
    const firmware::ManifestPlan plan = Read();
    ASSERT_TRUE(plan.ok);
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps["{X}"].FwVersionInfo, "1.0-2025");
    ASSERT_EQ(plan.downloads.size(), 2u);
    EXPECT_EQ(plan.downloads[1].first, "Velkor_ESP32_XX//Firmware//other.dfu");
}

// A bad entry ends the reading: the entries before it stay recorded, nothing is planned.
TEST_F(ManifestTest, BadEntriesFailTheManifest) {
    struct {
        const char* what;
        Members changes;
    } cases[] = {
        {"no CLSID", {{"CLSID", "-"}}},
        {"no FileCRC", {{"FileCRC", "-"}}},
        {"FileCRC not a number", {{"FileCRC", "12a"}}},
        {"FileCRC negative", {{"FileCRC", "-5"}}},
        {"FileCRC over 32 bits", {{"FileCRC", "4294967296"}}},
        {"Localfolder up", {{"Localfolder", "..\\outside"}}},
        {"Localfolder up later", {{"Localfolder", "Firmware/../../outside"}}},
        {"Localfolder absolute", {{"Localfolder", "/tmp/outside"}}},
        {"Localfolder absolute backslash", {{"Localfolder", "\\outside"}}},
        {"Localfolder drive", {{"Localfolder", "C:\\outside"}}},
        {"LocalfileName up", {{"LocalfileName", ".."}}},
        {"LocalfileName with a folder", {{"LocalfileName", "sub/x.dfu"}}},
        {"LocalfileName with a backslash", {{"LocalfileName", "..\\x.dfu"}}},
        {"LocalfileName empty", {{"LocalfileName", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The good entry comes first, so the cases show that reading stops at the bad one, with
        // the good entry recorded and the bad one named by its key "B".
        Write("{\"Velkor\":{\"A\":" + Entry("{Good}") + ",\"B\":" + Entry("{Bad}", c.changes) +
              "}}");
        const firmware::ManifestPlan plan = Read();
        EXPECT_FALSE(plan.ok);
        EXPECT_TRUE(plan.opened);
        EXPECT_NE(plan.reason.find("\"B\""), std::string::npos) << plan.reason;
        EXPECT_TRUE(plan.downloads.empty());
        EXPECT_EQ(apps.size(), 1u);
        EXPECT_EQ(apps.count("{Good}"), 1u);
        EXPECT_EQ(plan.versions.size(), 1u);
    }
    // None of the rejected folders was created, whether relative to the temporary folder or
    // absolute.
    EXPECT_FALSE(fs::exists(tmp / "outside"));
    EXPECT_FALSE(fs::exists("/tmp/outside"));
}

TEST_F(ManifestTest, ManifestThatDoesNotOpen) {
    apps["{Old}"] = AppInfo();
    // A missing file fails without opening anything, and earlier entries stay.
    EXPECT_FALSE(Read().ok);  // no file: nothing changes
    EXPECT_EQ(apps.size(), 1u);
    for (const std::string& keySource : {std::string("another key source"), std::string()}) {
        // The first pass seals valid JSON under another key and reads it with the default; the
        // second seals text that is not JSON under the default key.
        Write(keySource.empty() ? "not a JSON text" : "{\"Velkor\":{}}", keySource);
        const firmware::ManifestPlan plan = Read();
        EXPECT_FALSE(plan.ok) << keySource;
        EXPECT_FALSE(plan.opened);
        EXPECT_FALSE(plan.reason.empty());
        // A file that exists but does not open empties apps.
        EXPECT_TRUE(apps.empty());
    }
    // The key source, when given, replaces the program's token.
    Write("{\"Velkor\":{}}", "another key source");
    EXPECT_TRUE(Read("another key source").ok);
}

TEST_F(ManifestTest, VersionChoiceTakesTheFirstEntryInCLSIDOrder) {
    Write(
        "{\"Velkor\":{\"A\":" +
        Entry("{B}", {{"FwVersionInfo", "2.0-2025"}, {"APP_UUID", "second"}}) + ",\"B\":" +
        Entry("{A}",
              {{"FwVersionInfo", "2.0-2025"}, {"APP_UUID", "first"}, {"Localfolder", "fw\\usb"}}) +
        ",\"C\":" + Entry("{C}", {{"FwVersionInfo", "2.0-2024"}}) + "}}");
    ASSERT_TRUE(Read().ok);
    std::string path, key;
    bool flag = false;
    ASSERT_TRUE(firmware::SelectFirmwareEntry(apps, dir, "2.0-2025", path, key, flag));
    EXPECT_EQ(path, dir + "/fw/usb/{A}.dfu");
    // The returned key is Crc64KeyText of the chosen entry's APP_UUID.
    EXPECT_EQ(key, Crc64KeyText("first"));
    EXPECT_TRUE(flag);

    path.clear();
    // An unknown version still returns true but leaves the path empty; only an empty map returns
    // false.
    EXPECT_TRUE(firmware::SelectFirmwareEntry(apps, dir, "9.9", path, key, flag));
    EXPECT_EQ(path, "");
    EXPECT_FALSE(firmware::SelectFirmwareEntry(AppInfoMap(), dir, "2.0-2025", path, key, flag));
}

TEST(ManifestPaths, InsideAndPlain) {
    // Per the cases, only whole ".." parts climb, so "..a" and "a..b" stay inside, while "a\\.."
    // and drive or rooted paths count as outside.
    for (const char* inside : {"", "Firmware", "a\\b", "a/b/", "a\\.\\b", "..a", "a..b"})
        EXPECT_TRUE(firmware::IsFolderInside(inside)) << inside;
    for (const char* outside : {"..", "a\\..", "/abs", "\\abs", "C:", "C:\\x", "a/../../b"})
        EXPECT_FALSE(firmware::IsFolderInside(outside)) << outside;
    for (const char* plain : {"app.dfu", "..dfu", "a b"})
        EXPECT_TRUE(firmware::IsPlainFileName(plain)) << plain;
    for (const char* notPlain : {"", ".", "..", "a/b", "a\\b", "C:x"})
        EXPECT_FALSE(firmware::IsPlainFileName(notPlain)) << notPlain;
    // An embedded NUL makes a name fail both checks, so text after it is never ignored unseen.
    EXPECT_FALSE(firmware::IsPlainFileName(std::string("a\0b", 3)));
    EXPECT_FALSE(firmware::IsFolderInside(std::string("a\0b", 3)));
}
