// Whole-file reading and replacing, and the writers and readers of the platform layer that go
// through them (INI files, the registry store), held to the same faults.
#include "platform/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "file_faults.h"
#include "platform/ini.h"
#include "platform/registry.h"
#include "temp_dir.h"

using testutil::FileReaderCase;
using testutil::FileWriterCase;
using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

// Gives the parent folder of a path: "/t/x/reg.json" gives "/t/x".
std::string Folder(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

// The interface name of a registration file (its name without ".json"), its store folder made
// the current one.
std::string InterfaceOf(const std::string& path) {
    ::setenv("PASSTHRU_DIR", Folder(path).c_str(), 1);
    // For "/t/x/reg.json" this returns "Software\\PassThruSupport.04.04\\reg". Because
    // PASSTHRU_DIR is set first, a RegistryKey::Open that follows looks in /t/x.
    return "Software\\PassThruSupport.04.04\\" + std::filesystem::path(path).stem().string();
}

// Builds one writer case around ReplaceWholeFile with the given sync mode. Its reader returns the
// whole file, so the file's complete content is what gets compared.
FileWriterCase Replacer(const char* name, platform::FileSync sync) {
    return {name,
            "",
            "old content",
            true,
            [sync](const std::string& path, const std::string& value) {
                return platform::ReplaceWholeFile(path, value, sync);
            },
            [](const std::string& path) { return ReadFile(path); }};
}

// PASSTHRU_DIR is unset after each test because the registry cases set it through InterfaceOf.
class FileIo : public testing::Test {
protected:
    void TearDown() override { ::unsetenv("PASSTHRU_DIR"); }
};

}  // namespace

TEST_F(FileIo, EveryWriterSurvivesTheFileFaults) {
    // Five writers, three sync modes of ReplaceWholeFile plus the INI and registry setters, each
    // put through the same ExpectSoundWriter checks.
    const FileWriterCase writers[] = {
        Replacer("ReplaceWholeFile, no sync", platform::FileSync::None),
        Replacer("ReplaceWholeFile, file synced", platform::FileSync::File),
        Replacer("ReplaceWholeFile, file and folder synced", platform::FileSync::FileAndFolder),
        {"INI value", ".ini", "; settings\n[S]\nother=1\n", true,
         [](const std::string& path, const std::string& value) {
             return platform::WriteProfileString(path, "S", "k", value);
         },
         [](const std::string& path) {
             // A limit of 200000 lets a long value be read back uncut; the INI tests show a limit
             // of n yields at most n - 1 characters.
             return platform::ReadProfileString(path, "S", "k", "MISSING", 200000);
         }},
        {"registry value", ".json", "{\"NAME\":\"x\",\"VENDOR\":\"v\"}", false,
         [](const std::string& path, const std::string& value) {
             // Without its file the key is null, and the writer reports failure instead of
             // dereferencing it.
             auto key = platform::RegistryKey::Open(InterfaceOf(path),
                                                    platform::RegistryKey::Access::Write);
             return key && key->SetString("MQTT", value);
         },
         [](const std::string& path) {
             auto key = platform::RegistryKey::Open(InterfaceOf(path));
             std::string value = "MISSING";
             // If the key cannot be opened, the reader returns "MISSING".
             if (key) key->QueryString("MQTT", value);
             return value;
         }},
    };
    for (const FileWriterCase& w : writers) testutil::ExpectSoundWriter(w);
}

TEST_F(FileIo, EveryReaderTakesOnlyRegularFilesItCanHold) {
    const FileReaderCase readers[] = {
        {"ReadWholeFile", true,
         [](const std::string& path) {
             std::string content;
             return platform::ReadWholeFile(path, content);
         }},
        {"INI value", true,
         [](const std::string& path) {
             // Succeeds only when section s, key k reads back exactly "v" within a 100-character
             // limit.
             return platform::ReadProfileString(path, "s", "k", "MISSING", 100) == "v";
         }},
    };
    for (const FileReaderCase& r : readers) testutil::ExpectSoundReader(r);
}

TEST_F(FileIo, ReadsWholeFilesAndKeepsTheDestinationOnFailure) {
    TempDir dir;
    // 3 << 20 is a 3 MiB buffer.
    std::string big(3 << 20, '\0');
    // Since 131 is odd, i * 131 + 7 runs through all 256 byte values in every 256 positions, NUL
    // included, so any text-mode or NUL-stopping read would fail the comparison.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 + 7);
    WriteFile(dir / "big", big);
    WriteFile(dir / "empty", "");
    // content starts non-empty, so a successful read must replace it rather than append.
    std::string content = "old";
    ASSERT_TRUE(platform::ReadWholeFile(dir / "big", content));
    EXPECT_EQ(content, big);
    ASSERT_TRUE(platform::ReadWholeFile(dir / "empty", content));
    EXPECT_EQ(content, "");
    content = "kept";
    // The third argument is a size limit; one byte under the file's size makes the read fail.
    EXPECT_FALSE(platform::ReadWholeFile(dir / "big", content, big.size() - 1));  // over the limit
    EXPECT_FALSE(platform::ReadWholeFile(dir / "missing", content));
    EXPECT_EQ(content, "kept");
    // A file that reports no size but has content, as those of /proc do.
    ASSERT_TRUE(platform::ReadWholeFile("/proc/self/status", content));
    EXPECT_NE(content.find("Name:"), std::string::npos);
}

TEST_F(FileIo, RefusedReplacementsSayWhyAndLeaveNothing) {
    TempDir dir;
    std::filesystem::create_directory(dir / "sub");
    // The link's relative target is its own name, so resolving it loops.
    ASSERT_EQ(::symlink("loop", (dir / "loop").c_str()), 0);
    struct {
        std::string path, reason;
    } cases[] = {
        {dir / "no/such/folder/f", "No such file or directory"},
        {dir / "sub", "not a regular file"},  // a folder is not replaced
        {dir / "loop", "Too many levels of symbolic links"},
        {dir.path() + "/", "names no file"},
        {"", "names no file"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(platform::ReplaceWholeFile(c.path, "x", platform::FileSync::None, &why))
            << c.path;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.path << ": " << why;
    }
    // Only sub and loop remain: no refused replacement created a file or left a temporary one.
    EXPECT_EQ(testutil::EntriesIn(dir.path()), 2u);
}

TEST_F(FileIo, LinksAreFollowedToTheirLastTarget) {
    TempDir dir;
    std::filesystem::create_directory(dir / "sub");
    WriteFile(dir / "sub/real", "old");
    // A relative target resolves against the link's own folder, so first points to dir/sub/real;
    // second points to first by an absolute path.
    ASSERT_EQ(::symlink("sub/real", (dir / "first").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "first").c_str(), (dir / "second").c_str()), 0);  // absolute
    ASSERT_EQ(::symlink("not-yet", (dir / "dangling").c_str()), 0);
    ASSERT_TRUE(
        platform::ReplaceWholeFile(dir / "second", "through two", platform::FileSync::None));
    EXPECT_EQ(ReadFile(dir / "sub/real"), "through two");
    // Both links are still links, so the new content went to the final target and no link was
    // replaced by a regular file.
    EXPECT_TRUE(testutil::IsLink(dir / "first"));
    EXPECT_TRUE(testutil::IsLink(dir / "second"));
    // A link to a file not there yet creates it, as writing through the link would.
    ASSERT_TRUE(platform::ReplaceWholeFile(dir / "dangling", "made", platform::FileSync::File));
    EXPECT_EQ(ReadFile(dir / "not-yet"), "made");
    EXPECT_TRUE(testutil::IsLink(dir / "dangling"));
}
