// Whole-file reading and writing, file CRCs and sealed files.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "support/boost_file_utils.h"

#include <gtest/gtest.h>
#include <openssl/blowfish.h>
#include <sys/resource.h>
#include <zlib.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "file_faults.h"
#include "support/base64.h"
#include "support/crc_util.h"
#include "support/sealed_file.h"
#include "temp_dir.h"

namespace {
// Every test goes through this one shared instance, including the threads in
// OpensOnManyThreadsAtOnce, so its methods are used here as if they keep no per-call state of
// their own.
CBoostFileUtils& F() {
    return *CBoostFileUtils::GetInstance();
}

// The same seed always gives the same bytes, so a failing size can be rerun exactly. Each char
// keeps only the low 8 bits of a 32-bit draw, which covers all 256 byte values, zero included.
std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

// Counts every entry, folders as well as files. A temporary left behind by a writer therefore
// shows up as one entry too many.
std::size_t FilesIn(const std::string& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

// A sealed text built with the oracles: zlib's CRC and OpenSSL's Blowfish (halves swapped to
// the file's little-endian order).
std::string OracleSeal(const std::string& payload, const std::string& key) {
    // The sealed text starts with this value as 4 little-endian bytes. It is zlib's crc32
    // inverted, the same form GetFileCrc is checked against below.
    std::uint32_t crc = ~static_cast<std::uint32_t>(crc32(
        0, reinterpret_cast<const Bytef*>(payload.data()), static_cast<uInt>(payload.size())));
    std::string plain(4, '\0');
    for (int i = 0; i < 4; ++i) plain[i] = static_cast<char>(crc >> (8 * i));
    plain += payload;
    BF_KEY bf;
    BF_set_key(&bf, static_cast<int>(key.size()),
               reinterpret_cast<const unsigned char*>(key.data()));
    auto* p = reinterpret_cast<unsigned char*>(plain.data());
    // Only whole 8-byte blocks are enciphered, and a tail of 0 to 7 bytes stays plain. For a
    // 5-byte payload the plain text is 4 + 5 = 9 bytes: one block is enciphered and the last byte
    // is left as it is. For 0 bytes nothing is enciphered; for 12 bytes two blocks are.
    for (std::size_t i = 0; i + 8 <= plain.size(); i += 8) {
        BF_LONG block[2];
        for (int h = 0; h < 2; ++h)
            block[h] = p[i + 4 * h] | p[i + 4 * h + 1] << 8 | p[i + 4 * h + 2] << 16 |
                       static_cast<BF_LONG>(p[i + 4 * h + 3]) << 24;
        BF_encrypt(block, &bf);
        for (int h = 0; h < 2; ++h)
            for (int b = 0; b < 4; ++b)
                p[i + 4 * h + b] = static_cast<unsigned char>(block[h] >> (8 * b));
    }
    // The Base64 covers the enciphered blocks together with the plain tail.
    return Base64Encode(p, static_cast<std::uint32_t>(plain.size()));
}
}  // namespace

TEST(FileUtils, ExistsForFilesAndFolders) {
    testutil::TempDir dir;
    testutil::WriteFile(dir / "f", "x");
    EXPECT_TRUE(F().Exists(dir / "f"));
    EXPECT_TRUE(F().Exists(dir.path()));
    EXPECT_FALSE(F().Exists(dir / "missing"));
    // An empty path names nothing, so it is reported as absent.
    EXPECT_FALSE(F().Exists(""));
}

TEST(FileUtils, ReadAndWriteWholeFiles) {
    testutil::TempDir dir;
    std::string bytes = RandomBytes(100000, 1);
    ASSERT_TRUE(F().WriteBinaryFile(dir / "f", bytes));
    std::string back = "old";
    // The returned count is the file's size, and the earlier "old" in back is replaced, not
    // appended to.
    EXPECT_EQ(F().ReadBinaryFile(dir / "f", back), bytes.size());
    EXPECT_EQ(back, bytes);
    // A shorter write over a longer file leaves exactly the new bytes, and no temporary.
    ASSERT_TRUE(F().WriteBinaryFile(dir / "f", "short"));
    EXPECT_EQ(testutil::ReadFile(dir / "f"), "short");
    EXPECT_EQ(FilesIn(dir.path()), 1u);
    ASSERT_TRUE(F().WriteBinaryFile(dir / "empty", ""));
    EXPECT_EQ(F().ReadBinaryFile(dir / "empty", back), 0u);
    EXPECT_EQ(back, "");
}

TEST(FileUtils, FailuresLeaveEverythingAsItWas) {
    testutil::TempDir dir;
    std::string dest = "kept";
    EXPECT_EQ(F().ReadBinaryFile(dir / "missing", dest), 0u);
    // A folder is not a file to read: it gives 0 like a missing file, and dest keeps its value.
    EXPECT_EQ(F().ReadBinaryFile(dir.path(), dest), 0u);
    EXPECT_EQ(dest, "kept");
    EXPECT_FALSE(F().WriteBinaryFile(dir / "no/such/folder/f", "x"));
    std::filesystem::create_directory(dir / "sub");
    EXPECT_FALSE(F().WriteBinaryFile(dir / "sub", "x"));  // a folder is not replaced
    // The one entry is the "sub" folder: the failed writes left neither a file nor a temporary.
    EXPECT_EQ(FilesIn(dir.path()), 1u);
}

TEST(FileUtils, InterruptedWriteKeepsTheOldFileWhole) {
    testutil::TempDir dir;
    std::string old = RandomBytes(3000, 2);
    testutil::WriteFile(dir / "f", old);
    // The disk "fills up" after 4 KiB: the write fails part way.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4096;
    // The old file of 3000 bytes is under the 4096-byte limit, but the new 100000 bytes are not,
    // so the write fails part way.
    setrlimit(RLIMIT_FSIZE, &small);
    bool written = F().WriteBinaryFile(dir / "f", RandomBytes(100000, 3));
    // The limit holds for every file the process writes, so it is restored before any check runs
    // or any other test starts.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_EQ(testutil::ReadFile(dir / "f"), old);
    EXPECT_EQ(FilesIn(dir.path()), 1u);
}

TEST(FileUtils, WholeFileWriterAndReadersSurviveTheFileFaults) {
    // An empty suffix and creates = true, so the fault table also runs its new-file umask case on
    // this writer.
    testutil::ExpectSoundWriter({"WriteBinaryFile", "", "old content", true,
                                 [](const std::string& path, const std::string& value) {
                                     return F().WriteBinaryFile(path, value);
                                 },
                                 [](const std::string& path) { return testutil::ReadFile(path); }});
    const testutil::FileReaderCase readers[] = {
        {"ReadBinaryFile", true,
         [](const std::string& path) {
             std::string content;
             return F().ReadBinaryFile(path, content) > 0;
         }},
        {"GetFileCrc", false,
         [](const std::string& path) {
             std::uint32_t crc = 0;
             return F().GetFileCrc(path, crc);
         }},
    };
    for (const auto& r : readers) testutil::ExpectSoundReader(r);
}

TEST(FileUtils, FileCrcTellsAnUnreadableFileFromAnEmptyOne) {
    testutil::TempDir dir;
    testutil::WriteFile(dir / "empty", "");
    testutil::WriteFile(dir / "abc", "abc");
    std::uint32_t crc = 7;
    EXPECT_FALSE(F().GetFileCrc(dir / "missing", crc));
    EXPECT_FALSE(F().GetFileCrc(dir.path(), crc));
    EXPECT_EQ(crc, 7u);
    ASSERT_TRUE(F().GetFileCrc(dir / "empty", crc));
    // zlib's crc32 of no bytes is 0, and its inversion is this value. It differs from the
    // untouched 7, so success is visible.
    EXPECT_EQ(crc, 0xFFFFFFFFu);  // the Crc32 of no bytes
    ASSERT_TRUE(F().GetFileCrc(dir / "abc", crc));
    EXPECT_EQ(crc, 0xCADBBE3Du);
    EXPECT_EQ(F().GetFileCrc(dir / "abc"), 0xCADBBE3Du);
}

TEST(FileUtils, FileCrcEqualsTheCrcOfTheWholeContent) {
    testutil::TempDir dir;
    // The one-argument form gives 0 for a missing file and for an empty one alike. Only the
    // two-argument form tells them apart.
    EXPECT_EQ(F().GetFileCrc(dir / "missing"), 0u);
    testutil::WriteFile(dir / "empty", "");
    EXPECT_EQ(F().GetFileCrc(dir / "empty"), 0u);
    // Small files are read in one go, large ones in two halves joined afterwards.
    for (std::size_t n : {1u, 9u, 262144u, 262145u, 3u * 262144u + 77u, 8u << 20,
                          (8u << 20) + 262144u + 5u, (17u << 20) + 3u}) {
        std::string bytes = RandomBytes(n, static_cast<unsigned>(n));
        testutil::WriteFile(dir / "f", bytes);
        std::uint32_t want = ~static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(n)));
        EXPECT_EQ(F().GetFileCrc(dir / "f"), want) << n;
    }
}

TEST(SealedFile, OpensWhatTheOraclesSealed) {
    testutil::TempDir dir;
    for (std::size_t n : {0u, 1u, 4u, 5u, 12u, 1000u}) {
        std::string payload = RandomBytes(n, 10 + static_cast<unsigned>(n));
        std::string sealed = OracleSeal(payload, "1234567890123456789");
        // SealPayload must give the oracle's exact text, Base64 form included, for tails of 0, 1,
        // 4, 5 and other lengths.
        EXPECT_EQ(SealPayload(payload, "1234567890123456789"), sealed) << n;
        testutil::WriteFile(dir / "f.dfu", sealed);
        std::string out;
        ASSERT_TRUE(F().ReadSealedFile(dir / "f.dfu", "1234567890123456789", out)) << n;
        EXPECT_EQ(out, payload);
    }
}

TEST(SealedFile, RefusalsLeaveTheDestinationUntouched) {
    testutil::TempDir dir;
    std::string sealed = SealPayload("{\"Velkor\":{}}", "key");
    std::string damaged = sealed;
    // The character at 10 always changes: 'A' becomes 'B', anything else becomes 'A'. The text
    // stays valid Base64, so the refusal must come from the CRC, as the check of OpenSealed below
    // confirms.
    damaged[10] = damaged[10] == 'A' ? 'B' : 'A';
    struct Case {
        const char* name;
        std::string content;
        std::string key;
    };
    // Each case writes its own content over the same file, so no case can pass on what an earlier
    // one left behind.
    const Case cases[] = {
        {"wrong key", sealed, "other key"}, {"damaged", damaged, "key"}, {"empty key", sealed, ""},
        {"one group", "QUJD", "key"},       {"empty file", "", "key"},   {"garbage", "!!!!", "key"},
    };
    for (const Case& c : cases) {
        testutil::WriteFile(dir / "f", c.content);
        std::string out = "untouched";
        EXPECT_FALSE(F().ReadSealedFile(dir / "f", c.key, out)) << c.name;
        EXPECT_EQ(out, "untouched") << c.name;
    }
    std::string out = "untouched";
    EXPECT_FALSE(F().ReadSealedFile(dir / "missing", "key", out));
    EXPECT_EQ(OpenSealed(damaged, "key", out), SealStatus::CrcMismatch);
    EXPECT_EQ(OpenSealed("QUJD", "key", out), SealStatus::TooShort);  // one group: three bytes
    // Four bytes pass the length check that one group of three fails. The status then comes from
    // comparing the CRC instead.
    EXPECT_EQ(OpenSealed("QUJDRA==", "key", out), SealStatus::CrcMismatch);
}

TEST(SealedFile, WholeBase64Check) {
    for (const char* good : {"QUJD", "QUI=", "QQ==", "QUJD\n", "QUJD\r\n"})
        EXPECT_TRUE(IsWholeBase64(good)) << good;
    for (const char* bad : {"", "QUJ", "QUJD QUJD", "QQ===", "Q=Q=", "QUJD\n\n", "QU-D"})
        EXPECT_FALSE(IsWholeBase64(bad)) << bad;
}

TEST(SealedFile, OpensOnManyThreadsAtOnce) {
    testutil::TempDir dir;
    std::vector<std::string> payloads;
    for (int t = 0; t < 4; ++t) {
        payloads.push_back(RandomBytes(5000 + t, 20 + t));
        testutil::WriteFile(dir / std::to_string(t),
                            SealPayload(payloads[t], "key" + std::to_string(t)));
    }
    // Each thread writes only its own slot, so the counters need no lock. The join below makes
    // them visible before they are read.
    std::vector<int> opened(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                std::string out;
                if (F().ReadSealedFile(dir / std::to_string(t), "key" + std::to_string(t), out) &&
                    out == payloads[t])
                    ++opened[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(opened[t], 20) << t;
}
