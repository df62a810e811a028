// Whole-file operations: reading a file into memory and replacing one atomically. Every part
// of the tool that reads or writes a whole file goes through these two, so each file is read
// with the same care and written with the same guarantees.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace platform {

// How far a replacement is pushed to the disk before it counts as done. Each caller names its
// choice, weighing what a power cut may cost against the time an fsync takes.
enum class FileSync {
    None,           // the rename alone: a crash of the program leaves the old file or the new
                    // one; a power cut may also leave an empty one
    File,           // the content is on the disk before the rename: old or new, always whole
    FileAndFolder,  // and the rename is on the disk too once the call returns
};

// An open file descriptor, closed with its owner.
class FileHandle {
public:
    explicit FileHandle(int fd = -1) : m_fd(fd) {}
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    // Closes now; false (errno set) when the close reports an error.
    bool Close();

private:
    int m_fd;
};

// Opens the regular file `path` for reading, its size in *size. Nothing waits: a FIFO without
// a writer or a device is refused like a folder. An empty handle when the file cannot be
// opened or is no regular file.
FileHandle OpenRegularFile(const std::string& path, std::uint64_t* size = nullptr);

// Reads the whole file `path` into `content`. False, with `content` unchanged, when the file
// cannot be opened or read, is no regular file (a folder, FIFO or device is refused without
// waiting on it), or holds more than `maxBytes` bytes or more than this machine's memory.
bool ReadWholeFile(const std::string& path, std::string& content,
                   std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max());

// Replaces the file `path` with `content`: the bytes go to a new temporary file beside it,
// which is then renamed over it, so readers see the old file or the new one, never a part,
// and a failed write leaves the old file whole and no temporary behind. A symbolic link is
// written through (the link stays, its target gets the content); an existing file keeps its
// permissions, a new one gets those the umask gives (0666 & ~umask). No folder is created; a
// folder or other non-regular file at `path` is not replaced. False, with the reason in *why,
// when the file cannot be written.
bool ReplaceWholeFile(const std::string& path, const std::string& content, FileSync sync,
                      std::string* why = nullptr);

// The first name ReplaceWholeFile tries for the temporary file of `target` (a link already
// followed): beside it, its name cut so that the temporary's fits the folder's name limit.
// The temporary is created exclusively; when the name is taken, random ones follow.
std::string FirstTemporaryName(const std::string& target);

}  // namespace platform
