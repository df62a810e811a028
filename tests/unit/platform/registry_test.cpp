/*
 * Tests RegistryKey, which maps key paths under PassThruSupport.04.04 onto <name>.json files in
 * the store folder named by PASSTHRU_DIR, or ~/.passthru when that is empty. Key and value names
 * match case-insensitively, and friendly names such as FunctionLibrary reach the file's own
 * members, with ~ expanded from HOME. Writes need Access::Write and keep every other byte of the
 * file: a new member goes in before the closing brace, and an existing one is replaced in place.
 * Opening never creates a file, and invalid JSON files are not listed as subkeys.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "platform/paths.h"
#include "temp_dir.h"

using platform::RegistryKey;
using testutil::ReadFile;
using testutil::WriteFile;

namespace {

// A registration as another J2534 tool writes it: protocol flags and a serial port.
const char kForeign[] =
    "{\n"
    "    \"NAME\": \"Other Cable\",\n"
    "    \"VENDOR\": \"Cable \\\"Works\\\"\",\n"
    "    \"FUNCTION_LIB\": \"~/lib/other.so\",\n"
    "    \"CONFIG_APP\": \"\",\n"
    "    \"CAN\": true, \"ISO15765\": 1, \"J1850VPW\": false,\n"
    "    \"COM-PORT\": \"/dev/ttyUSB0\",\n"
    "    \"PROTOCOLS\": [\"CAN\", {\"ISO\": [1, 2]}]\n"
    "}\n";

// Upper-case SOFTWARE with WOW6432Node; the tests reach the same QVX_USB_J2534.json through the
// plain Software prefix as well.
const char kUsbKey[] = "SOFTWARE\\WOW6432Node\\PassThruSupport.04.04\\QVX_USB_J2534";

// Each test has a registry store of its own ($PASSTHRU_DIR); HOME is put back afterwards.
class RegistryTest : public testing::Test {
protected:
    // HOME is saved because tests set it to expand ~; the store folder is made inside the test's
    // own temporary folder.
    void SetUp() override {
        const char* home = std::getenv("HOME");
        m_home = home ? home : "";
        ::mkdir(RegistryDir().c_str(), 0755);
        setenv("PASSTHRU_DIR", RegistryDir().c_str(), 1);
    }
    void TearDown() override {
        unsetenv("PASSTHRU_DIR");
        setenv("HOME", m_home.c_str(), 1);
    }

    std::string RegistryDir() const { return m_dir / "passthru"; }
    // Writes RegistryDir()/<file>.json.
    void Register(const std::string& file, const std::string& json) {
        WriteFile(RegistryDir() + "/" + file + ".json", json);
    }

private:
    testutil::TempDir m_dir;
    std::string m_home;
};

}  // namespace

TEST_F(RegistryTest, ReadsAnotherToolsFile) {
    Register("other", kForeign);
    setenv("HOME", "/home/tech", 1);
    // OTHER opens other.json, so file names match case-insensitively.
    auto key = RegistryKey::Open("Software\\PassThruSupport.04.04\\OTHER");
    ASSERT_TRUE(key);
    struct {
        const char *value, *expected;
    } cases[] = {
        {"Name", "Other Cable"},       {"NAME", "Other Cable"},
        {"Vendor", "Cable \"Works\""}, {"FunctionLibrary", "/home/tech/lib/other.so"},
        {"ConfigApplication", ""},     {"COM-PORT", "/dev/ttyUSB0"},
        {"com-port", "/dev/ttyUSB0"},  {"CAN", "true"},
    };
    for (const auto& c : cases) {
        std::string v;
        EXPECT_TRUE(key->QueryString(c.value, v)) << c.value;
        EXPECT_EQ(v, c.expected) << c.value;
    }
    std::string v;
    EXPECT_FALSE(key->QueryString("SSDP", v));
    std::uint32_t n = 0;
    // The number 1 reads as a DWORD, but the boolean CAN does not.
    EXPECT_TRUE(key->QueryDword("ISO15765", n));
    EXPECT_EQ(n, 1u);
    EXPECT_FALSE(key->QueryDword("CAN", n));
}

TEST_F(RegistryTest, WritingAValueKeepsEveryOtherByte) {
    Register("QVX_USB_J2534", kForeign);
    const std::string file = RegistryDir() + "/QVX_USB_J2534.json";
    auto key = RegistryKey::Open(kUsbKey, RegistryKey::Access::Write);
    ASSERT_TRUE(key);
    // Written first, then replaced below with 0x0A000007, which the file stores as decimal
    // 167772167.
    ASSERT_TRUE(key->SetDword("SSDP", 0xC0A80150));
    ASSERT_TRUE(key->SetString("MQTT", "c2Vh\"led\";A0B1"));
    ASSERT_TRUE(key->SetDword("SSDP", 0x0A000007));  // replaced in place, not added again
    std::string expected = kForeign;
    // Both new members follow the ']' that closes PROTOCOLS, each after ",\n  ", and SSDP appears
    // once with its second value.
    expected.insert(expected.rfind(']') + 1,
                    ",\n  \"SSDP\": 167772167,\n  \"MQTT\": \"c2Vh\\\"led\\\";A0B1\"");
    EXPECT_EQ(ReadFile(file), expected);

    // A lower-case interface name reaches the same file, and "mqtt" finds the member written as
    // MQTT.
    auto again = RegistryKey::Open("Software\\PassThruSupport.04.04\\qvx_usb_j2534");
    ASSERT_TRUE(again);
    std::string mqtt;
    std::uint32_t ssdp = 0;
    EXPECT_TRUE(again->QueryString("mqtt", mqtt));
    EXPECT_EQ(mqtt, "c2Vh\"led\";A0B1");
    EXPECT_TRUE(again->QueryDword("SSDP", ssdp));
    EXPECT_EQ(ssdp, 0x0A000007u);
    // again was opened without Access::Write, so setting fails.
    EXPECT_FALSE(again->SetDword("SSDP", 1));  // opened for reading
}

// UTF-8 values are stored as the bytes they are and read back exactly; \u escapes another tool
// wrote (a surrogate pair among them) read as the UTF-8 of their characters.
TEST_F(RegistryTest, Utf8ValuesReadBackExactly) {
    Register("QVX_USB_J2534",
             "{\"NAME\":\"QVX_USB_J2534\",\"VENDOR\":\"Gr\\u00fcn \\u03a9 \\ud83d\\ude97\"}");
    auto key = RegistryKey::Open(kUsbKey, RegistryKey::Access::Write);
    ASSERT_TRUE(key);
    std::string vendor;
    EXPECT_TRUE(key->QueryString("Vendor", vendor));
    EXPECT_EQ(vendor, "Grün Ω \xF0\x9F\x9A\x97");
    const std::string mqtt = "Werkstatt-Süd;Ω;\xE2\x82\xAC";
    ASSERT_TRUE(key->SetString("MQTT", mqtt));
    // The UTF-8 value is written unescaped, as its raw bytes.
    EXPECT_NE(ReadFile(RegistryDir() + "/QVX_USB_J2534.json").find("\"MQTT\": \"" + mqtt + "\""),
              std::string::npos);
    auto again = RegistryKey::Open(kUsbKey);
    ASSERT_TRUE(again);
    std::string back;
    EXPECT_TRUE(again->QueryString("MQTT", back));
    EXPECT_EQ(back, mqtt);
}

TEST_F(RegistryTest, NoKeyIsCreated) {
    // Fails with no QVX_USB_J2534.json, for the store root itself, under another vendor path, and
    // one level too deep.
    EXPECT_FALSE(RegistryKey::Open(kUsbKey, RegistryKey::Access::Write));
    EXPECT_FALSE(RegistryKey::Open("Software\\PassThruSupport.04.04", RegistryKey::Access::Write));
    EXPECT_FALSE(RegistryKey::Open("Software\\Other\\QVX_USB_J2534"));
    EXPECT_FALSE(RegistryKey::Open("Software\\PassThruSupport.04.04\\a\\b"));
    Register("QVX_USB_J2534", "{\"NAME\":\"QVX_USB_J2534\"}");
    auto key = RegistryKey::Open(kUsbKey, RegistryKey::Access::Write);
    ASSERT_TRUE(key);
    ::remove((RegistryDir() + "/QVX_USB_J2534.json").c_str());
    // The file was removed after Open; setting fails and does not recreate it.
    EXPECT_FALSE(key->SetDword("SSDP", 1));  // the file went away: not written back
    EXPECT_FALSE(platform::PathExists(RegistryDir() + "/QVX_USB_J2534.json"));

    Register("empty", "{\"NAME\":\"e\"}");
    key = RegistryKey::Open("Software\\PassThruSupport.04.04\\empty", RegistryKey::Access::Write);
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->SetString("MQTT", "x"));
    // Even in a compact file, the new member goes in as ",\n  " plus the member just before the
    // closing brace.
    EXPECT_EQ(ReadFile(RegistryDir() + "/empty.json"), "{\"NAME\":\"e\",\n  \"MQTT\": \"x\"}");
}

TEST_F(RegistryTest, InvalidFilesAreSkipped) {
    const char* invalid[] = {
        "",
        "not json",
        "[1,2]",
        "{\"VENDOR\":\"v\"}",
        "{\"NAME\":5}",
        "{\"NAME\":\"a\",}",
        "{\"NAME\":\"a\"",
        "{\"NAME\":\"a\"} trailing",
        "{\"NAME\":\"a\",\"x\":01}",
        "{\"NAME\":\"a\",\"x\":\"\x01\"}",
    };
    int i = 0;
    // Registers bad0 to bad9, one for each invalid text.
    for (const char* text : invalid) Register("bad" + std::to_string(i++), text);
    // 5000 nested arrays; the file must be skipped.
    std::string deep =
        "{\"NAME\":\"d\",\"x\":" + std::string(5000, '[') + std::string(5000, ']') + "}";
    Register("deep", deep);
    Register("good", "{\"NAME\":\"good\"}");
    WriteFile(RegistryDir() + "/notes.txt", "{\"NAME\":\"txt\"}");
    auto root = RegistryKey::Open("SOFTWARE\\WOW6432Node\\PassThruSupport.04.04");
    ASSERT_TRUE(root);
    // Only good is listed: notes.txt lacks the .json suffix, and every other file is invalid.
    EXPECT_EQ(root->SubKeyNames(), std::vector<std::string>{"good"});
    // An invalid file cannot be opened by name either.
    EXPECT_FALSE(RegistryKey::Open("Software\\PassThruSupport.04.04\\bad0"));
}

TEST_F(RegistryTest, StoreFolderComesFromTheEnvironment) {
    EXPECT_EQ(platform::PassThruStoreFolder(), RegistryDir());
    setenv("PASSTHRU_DIR", "", 1);
    setenv("HOME", "/home/tech", 1);
    // With PASSTHRU_DIR empty, the folder falls back to HOME plus "/.passthru".
    EXPECT_EQ(platform::PassThruStoreFolder(), "/home/tech/.passthru");
    setenv("PASSTHRU_DIR", (RegistryDir() + "/missing").c_str(), 1);
    // A store folder that does not exist makes even the root key fail to open.
    EXPECT_FALSE(RegistryKey::Open("Software\\PassThruSupport.04.04"));
}
