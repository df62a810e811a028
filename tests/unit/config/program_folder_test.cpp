// The program folder an executable works in: its own folder when built or unpacked, a
// per-user folder made from an installed one.
#include "config/program_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "temp_dir.h"

namespace fs = std::filesystem;
using testutil::ReadFile;
using testutil::WriteFile;

namespace {

// Every path under `root`, relative, folders ending in '/'.
std::set<std::string> Listing(const std::string& root) {
    // A set makes the result independent of the order in which recursive_directory_iterator yields
    // entries. Paths are relative, so the installed folder and the user's copy can be compared
    // directly. The trailing '/' tells a folder from a file of the same name, which matters where
    // a test puts a file in place of the Erase_Flash folder.
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out.insert(fs::relative(e.path(), root).string() + (e.is_directory() ? "/" : ""));
    return out;
}

// Only the owner write bit is checked. fs::status follows symbolic links, so a link would report
// its target's bits.
bool OwnerWritable(const fs::path& p) {
    return (fs::status(p).permissions() & fs::perms::owner_write) != fs::perms::none;
}

// Each test gets a fresh TempDir. installed, dataHome and user are paths inside it, and user is
// where the per-user copy is expected: the data home plus the program's folder name.
class ProgramFolderTest : public testing::Test {
protected:
    // An installed program folder as the package lays it out, all of it read-only.
    void SetUp() override {
        // The installed layout has the executable and a '.installed' marker beside the data
        // folders. The expected copy in the fresh-user test holds only the folders and their
        // files, so these two top-level files are not copied. The built copy in
        // BuiltOrUnpackedCopyWorksInPlace has the executable but no marker, and that folder is
        // used in place.
        fs::create_directories(installed + "/images");
        fs::create_directories(installed + "/Hadware_Binary/Erase_Flash");
        WriteFile(installed + "/velkor-tool", "executable");
        WriteFile(installed + "/velkor-tool.installed", "marker");
        WriteFile(installed + "/images/off.jpg", "picture");
        WriteFile(installed + "/Hadware_Binary/common.sh", "common");
        WriteFile(installed + "/Hadware_Binary/Erase_Flash/updater.sh", "script");
        // updater.sh gets owner execute so the fresh-user test can check that the copy keeps it.
        // owner_all includes owner_write, which SetWritable(false) then removes like every other
        // write bit.
        fs::permissions(installed + "/Hadware_Binary/Erase_Flash/updater.sh",
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
        // Taking write away everywhere makes the install read-only, so any write into it would
        // fail and the listing check proves it is only read.
        SetWritable(false);
    }
    // Write must be given back before TempDir is destroyed. Without it, the entries of the
    // read-only folders could not be removed by a non-root user.
    void TearDown() override { SetWritable(true); }

    // recursive_directory_iterator does not yield the root itself, so the root is changed
    // separately after its contents. Only the write bit is touched, and the read and execute bits
    // needed to walk the tree stay.
    void SetWritable(bool writable) {
        for (const auto& e : fs::recursive_directory_iterator(installed))
            fs::permissions(e.path(), fs::perms::owner_write,
                            writable ? fs::perm_options::add : fs::perm_options::remove);
        fs::permissions(installed, fs::perms::owner_write,
                        writable ? fs::perm_options::add : fs::perm_options::remove);
    }

    // Member order matters: tmp is declared first, so it is built before installed, dataHome and
    // user, whose initializers use it.
    testutil::TempDir tmp;
    const std::string installed = tmp / "usr/lib/velkor-tool";
    const std::string dataHome = tmp / "home/.local/share";
    const std::string user = dataHome + "/velkor-tool";
};

// XDG_DATA_HOME is used only when it starts with '/'. An empty, relative or null value falls back
// to HOME plus .local/share. With neither HOME nor an absolute XDG value the result is empty, and
// ChooseProgramFolder reports an empty data home as an error for the user.
TEST(DataHome, XdgWhenAbsoluteElseUnderHome) {
    struct Case {
        const char *xdg, *home, *expected;
    } cases[] = {
        {"/data", "/home/t", "/data"},
        {"relative/data", "/home/t", "/home/t/.local/share"},
        {"", "/home/t", "/home/t/.local/share"},
        {nullptr, "/home/t", "/home/t/.local/share"},
        {nullptr, nullptr, ""},
        {"", "", ""},
    };
    // The streamed text names the failing case and prints 'null' in place of a null pointer.
    for (const auto& c : cases)
        EXPECT_EQ(config::DataHome(c.xdg, c.home), c.expected)
            << (c.xdg ? c.xdg : "null") << " " << (c.home ? c.home : "null");
}

// The check that tmp/home does not exist shows that no per-user folder was even created for a copy
// used in place.
TEST_F(ProgramFolderTest, BuiltOrUnpackedCopyWorksInPlace) {
    const std::string built = tmp / "build/stage";
    fs::create_directories(built);
    WriteFile(built + "/velkor-tool", "executable");
    const auto folder = config::ChooseProgramFolder(built, dataHome);
    EXPECT_EQ(folder.path, built);
    EXPECT_EQ(folder.error, "");
    EXPECT_FALSE(fs::exists(tmp / "home"));
}

// The copy holds the same content and keeps the execute bit on updater.sh. Every copied entry and
// the copy's root are owner-writable, unlike their read-only sources. The installed listing is
// unchanged afterwards.
TEST_F(ProgramFolderTest, FreshUserGetsAWritableCopyOfTheReadOnlyInstalledFolder) {
    const auto before = Listing(installed);
    const auto folder = config::ChooseProgramFolder(installed, dataHome);
    ASSERT_EQ(folder.error, "");
    EXPECT_EQ(folder.path, user);
    EXPECT_EQ(Listing(user),
              (std::set<std::string>{"images/", "images/off.jpg", "Hadware_Binary/",
                                     "Hadware_Binary/common.sh", "Hadware_Binary/Erase_Flash/",
                                     "Hadware_Binary/Erase_Flash/updater.sh"}));
    EXPECT_EQ(ReadFile(user + "/images/off.jpg"), "picture");
    EXPECT_EQ(ReadFile(user + "/Hadware_Binary/Erase_Flash/updater.sh"), "script");
    const auto script = fs::status(user + "/Hadware_Binary/Erase_Flash/updater.sh").permissions();
    EXPECT_NE(script & fs::perms::owner_exec, fs::perms::none);
    for (const auto& p : Listing(user)) EXPECT_TRUE(OwnerWritable(user + "/" + p)) << p;
    EXPECT_TRUE(OwnerWritable(user));
    EXPECT_EQ(Listing(installed), before);
}

// On a second start, a changed file stays as the user left it and an extra file stays. A deleted
// file comes back, a file that replaced a folder is left alone, and a file new in the install
// arrives. The last check shows that no '.copying' name is left beside the new file.
TEST_F(ProgramFolderTest, LaterStartsKeepTheUsersFilesAndBringOnlyWhatIsMissing) {
    ASSERT_EQ(config::ChooseProgramFolder(installed, dataHome).error, "");
    WriteFile(user + "/images/off.jpg", "the user's own picture");
    WriteFile(user + "/AppConfig.ini", "[LANG_TEXT]\n");
    fs::remove(user + "/Hadware_Binary/common.sh");
    fs::remove_all(user + "/Hadware_Binary/Erase_Flash");
    WriteFile(user + "/Hadware_Binary/Erase_Flash", "a file where a folder was");
    SetWritable(true);  // an upgrade brings a new file
    WriteFile(installed + "/images/new.jpg", "new picture");
    SetWritable(false);

    const auto folder = config::ChooseProgramFolder(installed, dataHome);
    ASSERT_EQ(folder.error, "");
    EXPECT_EQ(folder.path, user);
    EXPECT_EQ(ReadFile(user + "/images/off.jpg"), "the user's own picture");
    EXPECT_EQ(ReadFile(user + "/AppConfig.ini"), "[LANG_TEXT]\n");
    EXPECT_EQ(ReadFile(user + "/Hadware_Binary/common.sh"), "common");
    EXPECT_EQ(ReadFile(user + "/Hadware_Binary/Erase_Flash"), "a file where a folder was");
    EXPECT_EQ(ReadFile(user + "/images/new.jpg"), "new picture");
    EXPECT_FALSE(fs::exists(user + "/images/new.jpg.copying"));
}

// The first failure is an empty data home. In the second, tmp/home is a file, so the user folder
// below it cannot be made. rfind with start 0 equal to 0 is a prefix test, so only the start of
// that message is pinned.
TEST_F(ProgramFolderTest, NoPerUserFolderIsAnErrorForTheUser) {
    auto folder = config::ChooseProgramFolder(installed, "");
    EXPECT_EQ(folder.path, "");
    EXPECT_EQ(folder.error,
              "No folder for the program's files: neither XDG_DATA_HOME nor HOME is set.");

    WriteFile(tmp / "home", "a file where the home folder should be");
    folder = config::ChooseProgramFolder(installed, dataHome);
    EXPECT_EQ(folder.path, "");
    EXPECT_EQ(folder.error.rfind("The program folder " + user + "\ncannot be made from " +
                                     installed + ":\ncannot make the folder",
                                 0),
              0u)
        << folder.error;
}

}  // namespace
