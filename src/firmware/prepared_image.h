// A sealed firmware image opened ahead of "&J2534 fw Update", while the technician picks the
// version: deciphering and checking a large image takes longer than sending a good part of
// it. The press uses the opened image only when the file still holds exactly the bytes that
// were opened under the same key; otherwise it opens the file itself.
#pragma once

#include <memory>
#include <string>

#include <boost/thread/thread.hpp>

namespace firmware {

class CPreparedImage {
public:
    CPreparedImage() = default;
    ~CPreparedImage();  // waits for a preparation in flight
    CPreparedImage(const CPreparedImage&) = delete;
    CPreparedImage& operator=(const CPreparedImage&) = delete;

    // Opens the sealed image at `path` under `key` on a thread of its own, in place of what
    // was prepared before.
    void Prepare(std::string path, std::string key);

    // The opened image of `path` under `key` (waiting for its preparation when it still
    // runs); null when nothing opened for them or the file's bytes changed since.
    std::shared_ptr<const std::string> Take(const std::string& path, const std::string& key);

private:
    void Open();
    void Join();

    boost::thread m_thread;  // the preparation in flight, if any
    std::string m_path, m_key;
    std::string m_sealed;                        // the file's bytes as they were opened
    std::shared_ptr<const std::string> m_image;  // what they opened to; null: they did not
};

}  // namespace firmware
