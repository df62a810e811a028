/*
 * Runs at most one background open of a sealed image and hands out its result only after that
 * thread has been joined. Prepare joins any earlier run before replacing path, key and result.
 * Take joins as well, then checks path and key, and compares the file's current bytes with those
 * that were opened.
 */
#include "firmware/prepared_image.h"

#include "support/boost_file_utils.h"
#include "support/sealed_file.h"

namespace firmware {

CPreparedImage::~CPreparedImage() {
    Join();
}

void CPreparedImage::Prepare(std::string path, std::string key) {
    Join();
    m_path = std::move(path);
    m_key = std::move(key);
    // Cleared before the new thread starts, so a failed open never leaves the previous image to be
    // taken.
    m_image.reset();
    m_thread = boost::thread([this] { Open(); });
}

// On the preparing thread; the members are read by others only after Join().
void CPreparedImage::Open() {
    m_sealed.clear();
    CBoostFileUtils::GetInstance()->ReadBinaryFile(m_path, m_sealed);
    auto image = std::make_shared<std::string>();
    if (!m_sealed.empty() && OpenSealed(m_sealed, m_key, *image) == SealStatus::Ok)
        m_image = std::move(image);
}

std::shared_ptr<const std::string> CPreparedImage::Take(const std::string& path,
                                                        const std::string& key) {
    Join();
    if (!m_image || path != m_path || key != m_key) return nullptr;
    std::string now;
    CBoostFileUtils::GetInstance()->ReadBinaryFile(path, now);
    return now == m_sealed ? m_image : nullptr;
}

void CPreparedImage::Join() {
    if (m_thread.joinable()) m_thread.join();
}

}  // namespace firmware
