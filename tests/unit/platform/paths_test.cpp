/*
 * Tests the platform path helpers. SetModuleFileNameForTesting and SetProgramFolder set values
 * that later ModuleFileName and ModuleDirectory calls read, so each test resets them to "" before
 * it ends. A chosen program folder replaces only the directory, never the file name. MakeDirectory
 * creates a single level and refuses existing folders. UUID text is checked for its dash layout
 * and lower-case hex digits.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include "platform/uuid.h"
#include "temp_dir.h"

// A name with no separator of either kind comes back whole as its own directory.
TEST(Paths, ModuleDirectoryCutsBeforeLastSeparator) {
    struct Case {
        const char *module, *dir;
    } cases[] = {
        {"/opt/tool/velkor-tool", "/opt/tool"},
        {"/opt/tool\\sub\\velkor-tool", "/opt/tool\\sub"},
        {"velkor-tool", "velkor-tool"},
    };
    for (const auto& c : cases) {
        platform::SetModuleFileNameForTesting(c.module);
        EXPECT_EQ(platform::ModuleDirectory(), c.dir);
    }
    platform::SetModuleFileNameForTesting("");
    // After the reset to "", the name is the running test binary's own, which contains
    // platform_tests.
    EXPECT_NE(platform::ModuleFileName().find("platform_tests"), std::string::npos);
}

TEST(Paths, ChosenProgramFolderStandsForTheExecutablesOwn) {
    platform::SetModuleFileNameForTesting("/usr/lib/velkor-tool/velkor-tool");
    platform::SetProgramFolder("/home/t/.local/share/velkor-tool");
    EXPECT_EQ(platform::ModuleDirectory(), "/home/t/.local/share/velkor-tool");
    EXPECT_EQ(platform::ModuleFileName(), "/usr/lib/velkor-tool/velkor-tool");
    platform::SetProgramFolder("");
    // Clearing the program folder brings back the directory cut from the module file name.
    EXPECT_EQ(platform::ModuleDirectory(), "/usr/lib/velkor-tool");
    platform::SetModuleFileNameForTesting("");
}

TEST(Paths, MakeDirectoryIsOneLevel) {
    testutil::TempDir dir;
    // Fails because folder a does not exist yet.
    EXPECT_FALSE(platform::MakeDirectory(dir / "a/b"));
    EXPECT_TRUE(platform::MakeDirectory(dir / "a"));
    EXPECT_FALSE(platform::MakeDirectory(dir / "a"));  // exists already
    EXPECT_TRUE(platform::IsDirectory(dir / "a"));
    testutil::WriteFile(dir / "f", "x");
    EXPECT_TRUE(platform::PathExists(dir / "f"));
    EXPECT_FALSE(platform::IsDirectory(dir / "f"));
    EXPECT_FALSE(platform::PathExists(dir / "none"));
}

TEST(Uuid, FreshLowerCaseText) {
    std::string a = platform::NewUuidText(), b = platform::NewUuidText();
    EXPECT_NE(a, b);
    ASSERT_EQ(a.size(), 36u);
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Positions 8, 13, 18 and 23 are the four dashes of the 8-4-4-4-12 layout; every other
        // character must be a lower-case hex digit.
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(a[i], '-');
        else
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(a[i])) && !std::isupper(a[i]));
    }
}
