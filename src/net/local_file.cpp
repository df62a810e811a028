/*
 * Compares a local file with downloaded bytes by streaming it in chunks of at most 64 KiB. A size
 * mismatch, or a path that is not a regular file, answers false without reading anything.
 */
#include "net/local_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/file_io.h"

namespace net {

bool HoldsContent(const std::string& path, const std::string& content) {
    std::uint64_t size = 0;
    const platform::FileHandle fd = platform::OpenRegularFile(path, &size);
    bool same = fd && size == content.size();
    // An empty content matching an empty file gives a zero-sized buffer, so the loop is skipped
    // and the answer is true.
    std::vector<char> buffer(same ? std::min<std::size_t>(content.size(), 1 << 16) : 0);
    for (std::size_t done = 0; same && done < content.size();) {
        const ssize_t n =
            ::read(fd.get(), buffer.data(), std::min(buffer.size(), content.size() - done));
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 means the file ended before its reported size.
        if (n <= 0 ||
            std::memcmp(buffer.data(), content.data() + done, static_cast<std::size_t>(n)) != 0) {
            same = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return same;
}

}  // namespace net
