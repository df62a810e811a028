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
    m_opened = false;
    m_thread = boost::thread([this] { Open(); });
}

// On the preparing thread; the members are read by others only after Join().
void CPreparedImage::Open() {
    m_sealed.clear();
    m_image.clear();
    CBoostFileUtils::GetInstance()->ReadBinaryFile(m_path, m_sealed);
    m_opened = !m_sealed.empty() && OpenSealed(m_sealed, m_key, m_image) == SealStatus::Ok;
}

bool CPreparedImage::Take(const std::string& path, const std::string& key, std::string& image) {
    Join();
    if (!m_opened || path != m_path || key != m_key) return false;
    std::string now;
    CBoostFileUtils::GetInstance()->ReadBinaryFile(path, now);
    if (now != m_sealed) return false;
    image = m_image;
    return true;
}

void CPreparedImage::Join() {
    if (m_thread.joinable()) m_thread.join();
}

}  // namespace firmware
