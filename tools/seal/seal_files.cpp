#include "seal/seal_files.h"

#include "platform/file_io.h"
#include "support/sealed_file.h"

namespace seal {
namespace {
// Reads a file whole; an empty file is content too, a missing or unreadable one is not.
bool ReadWhole(const std::string& path, std::string& content, std::string& error) {
    if (platform::ReadWholeFile(path, content)) return true;
    error = "cannot read " + path;
    return false;
}
}  // namespace

bool SealFile(const std::string& in, const std::string& out, const std::string& keyText,
              std::string& error) {
    if (keyText.empty()) {
        error = SealStatusText(SealStatus::NoKey);
        return false;
    }
    std::string payload;
    if (!ReadWhole(in, payload, error)) return false;
    // What the tool publishes: whole after a power cut.
    return platform::ReplaceWholeFile(out, SealPayload(payload, keyText), platform::FileSync::File,
                                      &error);
}

bool OpenFile(const std::string& in, const std::string& keyText, std::string& payload,
              std::string& error) {
    std::string content;
    if (!ReadWhole(in, content, error)) return false;
    SealStatus status = OpenSealed(content, keyText, payload);
    if (status == SealStatus::Ok) return true;
    if (status != SealStatus::NoKey && !IsWholeBase64(content)) status = SealStatus::NotBase64;
    error = in + ": " + SealStatusText(status);
    return false;
}

}  // namespace seal
