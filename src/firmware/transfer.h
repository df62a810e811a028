// Sending a firmware image to the device on its management channel: 1024-byte blocks with
// progress, then the transfer end. The work behind "&J2534 fw Update" (a sealed image of the
// manifest) and "&Boot fw Update" (a plain image file), for both front ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "device/j2534.h"
#include "device/operation_sink.h"
#include "firmware/app_info.h"
#include "firmware/prepared_image.h"

namespace firmware {

inline constexpr std::size_t kBlockSize = 1024;

inline constexpr char kUpdateDone[] = "Software Update Done. Please reset device";
inline constexpr char kInvalidFile[] = "Invalid file!";
inline constexpr char kFileNotFound[] = "File Not Found!";

// The progress after a block, with `remaining` of `total` bytes still to send:
// "Download:<done> %", done = 100 - (remaining / total in single precision, times 100, cut).
std::string ProgressText(std::size_t remaining, std::size_t total);

// The line beside it: "<rate>, <time> left" from the bytes sent so far in `seconds` and the
// bytes still to send ("1.95 MB/s, 0:02 left").
std::string RateText(std::uint64_t sent, double seconds, std::uint64_t remaining);

struct TransferOutcome {
    bool ok = false;  // every block and the end were accepted: the device took the image
    std::string reason;
    std::size_t blocks = 0;          // blocks of the image (the last may be short or empty)
    std::size_t blocksAccepted = 0;  // of them, taken by the device before any refusal

    explicit operator bool() const { return ok; }
};

// Sends `image` in blocks of 1024 bytes (IOCTL_FW_BLOCK_V2 when useV2) and then the transfer
// end. After every block but the last the sink gets the progress text (when it changed);
// the sink is pumped at most every few milliseconds. A block the device does not accept
// ends the sending there; the end command is still sent, so the device leaves its receiving
// state. Failures are told to the sink by block number and status.
TransferOutcome SendImage(J2534_ULONG channel, const std::string& image, bool useV2,
                          COperationSink& sink);

// Opens the sealed image at `path` under `key` (or takes it from `prepared`) and sends it. An
// image that does not open tells the sink "Invalid file!" and sends only the end command.
TransferOutcome TransferSealedFirmware(J2534_ULONG channel, const std::string& key,
                                       const std::string& path, bool flag, COperationSink& sink,
                                       CPreparedImage* prepared = nullptr);

// Reads the plain image at `path` whole and sends it; an empty file is sent as one empty
// block. A file that cannot be read is told to the sink and nothing is sent.
TransferOutcome TransferBootFirmware(J2534_ULONG channel, const std::string& path, bool flag,
                                     COperationSink& sink);

// "&J2534 fw Update" after the press: the device must answer, the manifest entry of
// `version` gives image, key and block kind, the image goes out; "Software Update Done.
// Please reset device" when the device took it. Every refusal is told to the sink, except an
// empty application map, which ends it silently.
device::Outcome UpdateApplication(J2534_ULONG channel, const AppInfoMap& apps,
                                  const std::string& version, const std::string& programDir,
                                  COperationSink& sink, CPreparedImage* prepared = nullptr);

// Starts opening the image of `version` in `prepared`, when the manifest has one on disk.
void PrepareApplication(const AppInfoMap& apps, const std::string& version,
                        const std::string& programDir, CPreparedImage& prepared);

// "&Boot fw Update" before its file chooser: a channel (else "Please connect with device")
// and a device that answers (else nothing is said).
bool ReadyForBootUpdate(J2534_ULONG channel, COperationSink& sink);

// "&Boot fw Update" once `path` is chosen (empty: cancelled, nothing happens).
device::Outcome UpdateBoot(J2534_ULONG channel, const std::string& path, COperationSink& sink);

}  // namespace firmware
