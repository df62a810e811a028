// The faults every whole-file writer and reader of the tool must survive, as one table each, so
// that each writer (registry, INI, file utilities, downloads, ...) is held to the same cases.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "platform/file_io.h"
#include "temp_dir.h"

namespace testutil {

// A writer under test: it stores `value` in the file `path` its own way, and finds it again.
struct FileWriterCase {
    std::string name;
    std::string suffix;  // how the file's name must end (".json" for a registration)
    std::string seed;    // an existing file the writer takes as its own
    bool creates;        // makes a file that does not exist yet
    std::function<bool(const std::string& path, const std::string& value)> write;
    std::function<std::string(const std::string& path)> read;
};

// What the regular file handed to a reader under test holds.
inline const std::string kReadableContent = "[s]\nk=v\n";

// A reader under test: true when it took the file's content.
struct FileReaderCase {
    std::string name;
    bool holdsWhole;  // keeps the whole file in memory: a file larger than memory is refused
    std::function<bool(const std::string& path)> read;
};

inline mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

inline bool IsLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

inline std::size_t EntriesIn(const std::string& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

// Runs every writer fault against `w`, each in a folder of its own.
inline void ExpectSoundWriter(const FileWriterCase& w) {
    const std::string value = "new value";
    auto seeded = [&](const std::string& path) {
        WriteFile(path, w.seed);
        return path;
    };
    struct Fault {
        const char* name;
        bool needsCreate;
        std::function<void(const std::string& dir)> check;
    };
    const Fault faults[] = {
        {"a symbolic link is written through and stays a link", false,
         [&](const std::string& dir) {
             seeded(dir + "/real" + w.suffix);
             const std::string link = dir + "/link" + w.suffix;
             ASSERT_EQ(::symlink(("real" + w.suffix).c_str(), link.c_str()), 0);
             ASSERT_TRUE(w.write(link, value));
             EXPECT_TRUE(IsLink(link));
             EXPECT_EQ(w.read(dir + "/real" + w.suffix), value);
             EXPECT_EQ(EntriesIn(dir), 2u);  // no temporary left
         }},
        {"an existing file keeps its mode", false,
         [&](const std::string& dir) {
             const std::string path = seeded(dir + "/f" + w.suffix);
             ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
             ASSERT_TRUE(w.write(path, value));
             EXPECT_EQ(ModeOf(path), 0640u);
             EXPECT_EQ(w.read(path), value);
         }},
        {"a new file gets the mode the umask gives", true,
         [&](const std::string& dir) {
             for (mode_t mask : {mode_t{027}, mode_t{002}}) {
                 const std::string path = dir + "/new" + std::to_string(mask) + w.suffix;
                 const mode_t saved = ::umask(mask);
                 const bool written = w.write(path, value);
                 ::umask(saved);
                 ASSERT_TRUE(written) << mask;
                 EXPECT_EQ(ModeOf(path), 0666u & ~mask) << mask;
             }
         }},
        {"a name of 250 and of 255 characters", false,
         [&](const std::string& dir) {
             for (std::size_t n : {250u, 255u}) {
                 const std::string path =
                     dir + "/" + std::string(n - w.suffix.size(), 'n') + w.suffix;
                 if (!w.creates) seeded(path);
                 ASSERT_TRUE(w.write(path, value)) << n;
                 EXPECT_EQ(w.read(path), value) << n;
                 std::filesystem::remove(path);
             }
             EXPECT_EQ(EntriesIn(dir), 0u);
         }},
        {"a file named like the temporary is neither followed nor replaced", false,
         [&](const std::string& dir) {
             const std::string path = seeded(dir + "/f" + w.suffix);
             const std::string planted = platform::FirstTemporaryName(path);
             WriteFile(dir + "/victim", "precious");
             ASSERT_EQ(::symlink("victim", planted.c_str()), 0);
             ASSERT_TRUE(w.write(path, value));
             EXPECT_EQ(w.read(path), value);
             EXPECT_EQ(ReadFile(dir + "/victim"), "precious");
             EXPECT_TRUE(IsLink(planted));
             EXPECT_FALSE(IsLink(path));
             EXPECT_EQ(EntriesIn(dir), 3u);
         }},
        {"a write that fails part way keeps the old file whole, with no temporary", false,
         [&](const std::string& dir) {
             const std::string path = seeded(dir + "/f" + w.suffix);
             const std::string before = ReadFile(path);
             auto previous = std::signal(SIGXFSZ, SIG_IGN);  // the disk "fills up" at 4 KiB
             rlimit saved{};
             ::getrlimit(RLIMIT_FSIZE, &saved);
             rlimit small = saved;
             small.rlim_cur = 4096;
             ::setrlimit(RLIMIT_FSIZE, &small);
             const bool written = w.write(path, std::string(100000, 'x'));
             ::setrlimit(RLIMIT_FSIZE, &saved);
             std::signal(SIGXFSZ, previous);
             EXPECT_FALSE(written);
             EXPECT_EQ(ReadFile(path), before);
             EXPECT_EQ(EntriesIn(dir), 1u);
         }},
    };
    for (const Fault& f : faults) {
        if (f.needsCreate && !w.creates) continue;
        SCOPED_TRACE(w.name + ": " + f.name);
        TempDir dir;
        f.check(dir.path());
    }
}

// Runs `read` on another thread; false (and the FIFO opened for writing, so the reader is let
// go) when it did not return within a few seconds.
inline bool ReturnsPromptly(const std::function<bool()>& read, const std::string& fifo,
                            bool& result) {
    auto done = std::async(std::launch::async, read);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
        result = done.get();
        return true;
    }
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    result = done.get();
    return false;
}

// Runs every reader fault against `r`: only regular files are read, nothing blocks, and a file
// too large to hold gives false, never an exception.
inline void ExpectSoundReader(const FileReaderCase& r) {
    TempDir dir;
    WriteFile(dir / "plain", kReadableContent);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", (dir / "zero").c_str()), 0);
    std::filesystem::create_directory(dir / "folder");
    SCOPED_TRACE(r.name);
    EXPECT_TRUE(r.read(dir / "plain"));
    for (const char* refused : {"missing", "folder", "zero"}) EXPECT_FALSE(r.read(dir / refused));
    EXPECT_FALSE(r.read("/dev/zero"));
    bool fifoRead = true;
    EXPECT_TRUE(ReturnsPromptly([&] { return r.read(dir / "fifo"); }, dir / "fifo", fifoRead))
        << "blocked on a FIFO without a writer";
    EXPECT_FALSE(fifoRead);
    if (!r.holdsWhole) return;
    // A sparse file of 1 TiB, or where the file system does not allow that, twice the memory.
    const std::string huge = dir / "huge";
    const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    const std::uint64_t memory = static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) *
                                 static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const bool sized = ::ftruncate(fd, off_t{1} << 40) == 0 ||
                       ::ftruncate(fd, static_cast<off_t>(2 * memory)) == 0;
    ::close(fd);
    ASSERT_TRUE(sized);
    bool hugeRead = true;
    EXPECT_NO_THROW(hugeRead = r.read(huge));
    EXPECT_FALSE(hugeRead);
}

}  // namespace testutil
