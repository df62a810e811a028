#include "support/boost_file_utils.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/file_io.h"
#include "support/crc_util.h"
#include "support/sealed_file.h"

namespace {
// Bytes per read of GetFileCrc: large enough to keep the CRC busy, small enough to sit in
// the cache and keep the memory flat whatever the file size.
constexpr std::size_t kCrcPiece = 1024 * 1024;
// Files from this size on are read in two halves at once.
constexpr std::uint64_t kSplitBytes = 8ull * 1024 * 1024;
constexpr std::uint64_t kToEnd = ~0ull;

// The Crc32 register over a range of a file and the bytes it covered.
struct RangeCrc {
    std::uint32_t crc;
    std::uint64_t bytes = 0;
};

// Runs `range.crc` over up to `length` bytes of `fd` from `offset` (fewer at the end of the
// file), in pieces of kCrcPiece; false on a read error.
bool CrcOfRange(int fd, std::uint64_t offset, std::uint64_t length, RangeCrc& range) {
    std::unique_ptr<unsigned char[]> piece(new unsigned char[kCrcPiece]);
    const CCrcUtil* crc = CCrcUtil::GetInstance();
    while (range.bytes < length) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kCrcPiece, length - range.bytes));
        ssize_t n = ::pread(fd, piece.get(), want, static_cast<off_t>(offset + range.bytes));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        range.crc = crc->Crc32Update(range.crc, piece.get(), static_cast<std::size_t>(n));
        range.bytes += static_cast<std::uint64_t>(n);
    }
    return true;
}

// Crc32 of the whole file with the bytes it covered; false when the file cannot be read.
bool CrcOfFile(const std::string& path, RangeCrc& whole) {
    std::uint64_t size = 0;
    const platform::FileHandle fd = platform::OpenRegularFile(path, &size);
    if (!fd) return false;
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    whole = RangeCrc{0xFFFFFFFFu};
    // To the end of the file, whatever its size is by now.
    if (size < kSplitBytes) return CrcOfRange(fd.get(), 0, kToEnd, whole);
    // A large file is read by two threads at once, each half on a core of its own: copying
    // out of the page cache costs more than the CRC itself. The halves are joined by
    // Crc32Combine.
    const std::uint64_t half = size / 2 / kCrcPiece * kCrcPiece;
    RangeCrc second{0};
    bool secondOk = false;
    auto readSecond = [&] { secondOk = CrcOfRange(fd.get(), half, kToEnd, second); };
    std::thread helper;
    try {
        helper = std::thread(readSecond);
    } catch (const std::system_error&) {
        readSecond();  // no thread to be had: the same work on this one
    }
    const bool firstOk = CrcOfRange(fd.get(), 0, half, whole);
    if (helper.joinable()) helper.join();
    if (!firstOk || !secondOk) return false;
    if (whole.bytes < half) return true;  // shrank meanwhile
    whole.crc = CCrcUtil::GetInstance()->Crc32Combine(whole.crc, second.crc, second.bytes);
    whole.bytes += second.bytes;
    return true;
}

}  // namespace

CBoostFileUtils* CBoostFileUtils::GetInstance() {
    static CBoostFileUtils* instance = new CBoostFileUtils();
    return instance;
}

bool CBoostFileUtils::Exists(const std::string& path) const {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec);
}

std::size_t CBoostFileUtils::ReadBinaryFile(const std::string& path, std::string& content) const {
    std::string bytes;
    if (!platform::ReadWholeFile(path, bytes)) return 0;
    content.swap(bytes);
    return content.size();
}

bool CBoostFileUtils::WriteBinaryFile(const std::string& path, const std::string& content) const {
    // Sealed files and images the tools make: whole after a power cut, as before.
    return platform::ReplaceWholeFile(path, content, platform::FileSync::File);
}

std::uint32_t CBoostFileUtils::GetFileCrc(const std::string& path) const {
    RangeCrc whole{0};
    return CrcOfFile(path, whole) && whole.bytes > 0 ? whole.crc : 0;
}

bool CBoostFileUtils::GetFileCrc(const std::string& path, std::uint32_t& crc) const {
    RangeCrc whole{0};
    if (!CrcOfFile(path, whole)) return false;
    crc = whole.crc;
    return true;
}

bool CBoostFileUtils::ReadSealedFile(const std::string& path, const std::string& keyText,
                                     std::string& payload) const {
    std::string content;
    if (ReadBinaryFile(path, content) == 0) return false;
    return OpenSealed(content, keyText, payload) == SealStatus::Ok;
}
