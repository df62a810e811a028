#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <random>
#include <stdexcept>

namespace platform {
namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel allows before ELOOP
constexpr int kTemporaryAttempts = 100;
// Room the temporary's name needs after the target's: ".tmp", a process id, "-" and six
// random characters.
constexpr std::size_t kTemporarySuffixRoom = 4 + 10 + 1 + 6;

std::string Reason(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error);
}

bool Fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

// What one process could ever hold in memory: no file larger than this is read.
std::uint64_t MemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

// Reads into data[0, length) until it is full or the file ends; the count read, -1 on error.
ssize_t ReadSome(int fd, char* data, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::read(fd, data + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Reads the file of `fd` to its end into `bytes`, sized for `expected` bytes first; false on a
// read error or once more than `limit` bytes arrive (a file may grow, and some report size 0).
bool ReadToEnd(int fd, std::uint64_t expected, std::uint64_t limit, std::string& bytes) {
    bytes.resize(static_cast<std::size_t>(expected));
    std::size_t done = 0;
    for (;;) {
        const ssize_t n = ReadSome(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) return false;
        done += static_cast<std::size_t>(n);
        if (done < bytes.size()) break;  // the end came first
        char probe[4096];                // full: more only if the file grew
        const ssize_t more = ReadSome(fd, probe, sizeof probe);
        if (more < 0) return false;
        if (more == 0) break;
        if (done + static_cast<std::uint64_t>(more) > limit) return false;
        bytes.append(probe, static_cast<std::size_t>(more));
        done = bytes.size();
        bytes.resize(static_cast<std::size_t>(
            std::min<std::uint64_t>(limit, std::max<std::uint64_t>(done * 2, 65536))));
    }
    bytes.resize(done);
    return true;
}

// The file a path names once its symbolic links are followed (the path itself when it is no
// link, or names nothing yet); false, errno set, for a loop or an unreadable link.
bool FollowLinks(const std::string& path, std::string& target) {
    target = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT;
        if (!S_ISLNK(st.st_mode)) return true;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0) return false;
        link.resize(static_cast<std::size_t>(n));
        const std::size_t slash = target.rfind('/');
        if (link.empty() || link[0] == '/' || slash == std::string::npos)
            target = link;
        else
            target = target.substr(0, slash + 1) + link;
    }
    errno = ELOOP;
    return false;
}

// The folder part of a path ("" for a bare name) and its last part.
void SplitPath(const std::string& path, std::string& folder, std::string& name) {
    const std::size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RandomText(std::size_t n) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 rng{std::random_device{}() ^
                                     (static_cast<std::uint64_t>(::getpid()) << 32)};
    std::string s(n, 'a');
    for (char& c : s) c = kChars[rng() % (sizeof kChars - 1)];
    return s;
}

// Creates the temporary file for `target` exclusively (never following or reusing a name that
// is taken); its name goes to `temp`. -1, errno set, when none can be made.
int CreateTemporary(const std::string& target, std::string& temp) {
    const std::string first = FirstTemporaryName(target);
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        temp = attempt == 0 ? first : first + "-" + RandomText(6);
        const int fd =
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int fd, const std::string& content) {
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool SyncFolder(const std::string& folder) {
    FileHandle dir(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir && ::fsync(dir.get()) == 0;
}

// Writes the temporary file's content and closes it; false with errno set on failure.
bool FillTemporary(FileHandle& fd, const std::string& content, const struct stat* old,
                   FileSync sync) {
    if (old && ::fchmod(fd.get(), old->st_mode & 07777) != 0) return false;
    if (!WriteAll(fd.get(), content)) return false;
    if (sync != FileSync::None && ::fsync(fd.get()) != 0) return false;
    return fd.Close();
}

}  // namespace

FileHandle::~FileHandle() {
    if (m_fd >= 0) ::close(m_fd);
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

bool FileHandle::Close() {
    const int fd = m_fd;
    m_fd = -1;
    return fd < 0 || ::close(fd) == 0;
}

FileHandle OpenRegularFile(const std::string& path, std::uint64_t* size) {
    // Not blocking: a FIFO without a writer would hold the open until one came.
    FileHandle fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return FileHandle();
    if (size) *size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

bool ReadWholeFile(const std::string& path, std::string& content, std::uint64_t maxBytes) {
    std::uint64_t size = 0;
    FileHandle fd = OpenRegularFile(path, &size);
    if (!fd) return false;
    const std::uint64_t limit =
        std::min({maxBytes, MemoryBytes(), static_cast<std::uint64_t>(content.max_size())});
    if (size > limit) return false;
    std::string bytes;
    try {
        if (!ReadToEnd(fd.get(), size, limit, bytes)) return false;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    content.swap(bytes);
    return true;
}

bool ReplaceWholeFile(const std::string& path, const std::string& content, FileSync sync,
                      std::string* why) {
    std::string target, folder, name;
    if (!FollowLinks(path, target)) return Fail(why, Reason("cannot write", path, errno));
    SplitPath(target, folder, name);
    if (name.empty() || name == "." || name == "..")
        return Fail(why, "cannot write " + path + ": it names no file");
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return Fail(why, "cannot write " + path + ": it is not a regular file");

    std::string temp;
    FileHandle fd(CreateTemporary(target, temp));
    if (!fd) return Fail(why, Reason("cannot write", path, errno));  // e.g. no such folder
    if (!FillTemporary(fd, content, exists ? &old : nullptr, sync)) {
        const int error = errno;
        ::unlink(temp.c_str());
        return Fail(why, Reason("cannot write", path, error));
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return Fail(why, Reason("cannot replace", path, error));
    }
    if (sync == FileSync::FileAndFolder && !SyncFolder(folder))
        return Fail(why, Reason("replaced, but cannot sync the folder of", path, errno));
    return true;
}

std::string FirstTemporaryName(const std::string& target) {
    std::string folder, name;
    SplitPath(target, folder, name);
    const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    const std::size_t nameMax = limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
    const std::size_t keep =
        nameMax > kTemporarySuffixRoom ? nameMax - kTemporarySuffixRoom : std::size_t{1};
    return folder + name.substr(0, keep) + ".tmp" + std::to_string(::getpid());
}

}  // namespace platform
