/*
 * Sends a firmware image to the device in fixed-size blocks and turns the result into an outcome
 * and messages for the sink. SendImage is the one sending loop: TransferSealedFirmware feeds it an
 * image taken from a CPreparedImage or opened from the sealed file, TransferBootFirmware feeds it
 * a plain file, and UpdateApplication and UpdateBoot wrap these with the device checks and the
 * closing "Software Update Done" message. End runs after the last or the refused block. A refused
 * end command can still fail a transfer whose blocks were all taken. Inside the loop, progress
 * text, the rate line and event pumping are limited by percent change and by the two intervals.
 */
#include "firmware/transfer.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "device/connection.h"
#include "device/j2534_status.h"
#include "device/passthru_dll.h"
#include "firmware/version_choice.h"
#include "support/boost_file_utils.h"
#include "support/sealed_file.h"

namespace firmware {
namespace {

using Clock = std::chrono::steady_clock;

// How often a running transfer lets the front end process its events, and how often it
// renews the rate line. A redraw costs more than a block on a fast link.
constexpr auto kPumpInterval = std::chrono::milliseconds(20);
constexpr auto kDetailInterval = std::chrono::milliseconds(250);

// The whole percentage of the progress text: 100 - cut(remaining / total * 100), the ratio
// taken in single precision.
long DonePercent(std::size_t remaining, std::size_t total) {
    // Example: 512 of 2048 bytes left gives part 0.25, so 100 - 25 = 75. The cut goes toward zero,
    // so a tiny remainder still shows 99 until the loop ends.
    const float part = static_cast<float>(remaining) / static_cast<float>(total);
    return 100 - static_cast<long>(part * 100.0);
}

std::string MinutesSeconds(double seconds) {
    // Rounded to whole seconds, with negatives clamped to zero: 125.4 becomes 125, which is
    // "2:05".
    const long s = seconds < 0 ? 0 : static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

std::size_t BlockCount(std::size_t size) {
    // Rounds up to whole blocks. 2500 bytes gives (2500 + 1023) / 1024 = 3. 1024 bytes gives 1. An
    // empty image still counts as one block, which the loop sends with zero bytes.
    return size <= kBlockSize ? 1 : (size + kBlockSize - 1) / kBlockSize;
}

std::string BlockRefused(std::size_t block, std::size_t blocks, J2534_LONG status) {
    return "Software Update failed at block " + std::to_string(block) + " of " +
           std::to_string(blocks) + ": the device answered " + device::DescribeStatus(status) +
           ". The image was not taken; please check the connection and start the update again.";
}

constexpr char kEndRefused[] =
    "Software Update failed: the device did not accept the end of the transfer. The image was "
    "not taken; please start the update again.";

// Sends the end command and settles the outcome.
TransferOutcome End(J2534_ULONG channel, TransferOutcome out, COperationSink& sink) {
    // The end command goes out even after a refused block. Its refusal only turns an outcome that
    // was still ok into a failure, so an earlier block refusal keeps its own reason and message.
    const bool ended = CPassThruDll::GetInstance()->SendTransferEnd(channel, 0, nullptr);
    if (!ended && out.ok) {
        out.ok = false;
        out.reason = "the transfer end was refused";
        sink.Message(kEndRefused);
    }
    return out;
}

}  // namespace

std::string ProgressText(std::size_t remaining, std::size_t total) {
    char text[32];
    // The "%s" with " %" gives a text such as "Download:75 %".
    std::snprintf(text, sizeof text, "Download:%ld%s", DonePercent(remaining, total), " %");
    return text;
}

std::string RateText(std::uint64_t sent, double seconds, std::uint64_t remaining) {
    // Bytes per second over the whole time so far. Example: 2,000,000 bytes in 1 s is "2.00 MB/s",
    // and with 1,000,000 bytes left that is 0.5 s, rounded to "0:01 left". With no time elapsed
    // the rate is 0 and no time left is shown.
    const double rate = seconds > 0 ? static_cast<double>(sent) / seconds : 0;
    char text[64];
    if (rate >= 1e6)
        std::snprintf(text, sizeof text, "%.2f MB/s", rate / 1e6);
    else
        std::snprintf(text, sizeof text, "%.1f kB/s", rate / 1e3);
    if (remaining == 0) return std::string(text) + ", took " + MinutesSeconds(seconds);
    if (rate <= 0) return text;
    return std::string(text) + ", " + MinutesSeconds(static_cast<double>(remaining) / rate) +
           " left";
}

TransferOutcome SendImage(J2534_ULONG channel, const std::string& image, bool useV2,
                          COperationSink& sink) {
    CPassThruDll* dll = CPassThruDll::GetInstance();
    const auto* bytes = reinterpret_cast<const unsigned char*>(image.data());
    const std::size_t total = image.size();
    TransferOutcome out;
    out.blocks = BlockCount(total);
    const Clock::time_point start = Clock::now();
    Clock::time_point lastPump = start, lastDetail = start;
    long shownPercent = -1;
    std::size_t at = 0;
    for (;;) {
        // The final block is whatever is left, from 0 to 1024 bytes. The count fits the 16-bit
        // size because it never exceeds kBlockSize.
        const bool last = total - at <= kBlockSize;
        const auto count = static_cast<std::uint16_t>(last ? total - at : kBlockSize);
        const J2534_LONG status = dll->SendFirmwareBlock(channel, count, bytes + at, useV2);
        if (status != STATUS_NOERROR) {
            // The block number is one-based: the count accepted so far plus the refused one.
            out.reason = "block " + std::to_string(out.blocksAccepted + 1) +
                         " refused: " + device::DescribeStatus(status);
            sink.Message(BlockRefused(out.blocksAccepted + 1, out.blocks, status));
            // Leaves with ok still false, so End adds no second message.
            return End(channel, out, sink);
        }
        ++out.blocksAccepted;
        at += count;
        // After the last block no progress text is sent. The final rate line follows only once the
        // end command is accepted.
        if (last) break;
        const long percent = DonePercent(total - at, total);
        if (percent != shownPercent) {
            sink.Progress(ProgressText(total - at, total));
            shownPercent = percent;
        }
        const Clock::time_point now = Clock::now();
        if (now - lastDetail >= kDetailInterval) {
            sink.Detail(
                RateText(at, std::chrono::duration<double>(now - start).count(), total - at));
            lastDetail = now;
        }
        if (now - lastPump >= kPumpInterval) {
            sink.Pump();
            // The time is taken again after Pump, so the time spent handling events is not counted
            // toward the next interval.
            lastPump = Clock::now();
        }
    }
    // Set before End so that End can withdraw it when the device refuses the end of the transfer.
    out.ok = true;
    out = End(channel, out, sink);
    if (out.ok)
        sink.Detail(
            RateText(total, std::chrono::duration<double>(Clock::now() - start).count(), 0));
    return out;
}

TransferOutcome TransferSealedFirmware(J2534_ULONG channel, const std::string& key,
                                       const std::string& path, bool flag, COperationSink& sink,
                                       CPreparedImage* prepared) {
    // A null Take result (different path or key, changed bytes, or a failed open) falls through to
    // opening the file here.
    if (prepared)
        if (const auto opened = prepared->Take(path, key))
            return SendImage(channel, *opened, flag, sink);
    std::string content, image;
    CBoostFileUtils::GetInstance()->ReadBinaryFile(path, content);
    const SealStatus sealed = OpenSealed(content, key, image);
    if (content.empty() || sealed != SealStatus::Ok) {
        sink.Message(kInvalidFile);
        // The outcome stays not ok with zero blocks. The end command still goes out, and End adds
        // no message of its own.
        TransferOutcome refused;
        refused.reason = "the image " + path + " does not open: " +
                         (content.empty() ? "empty or unreadable" : SealStatusText(sealed));
        return End(channel, refused, sink);
    }
    content.clear();
    content.shrink_to_fit();  // only the opened image is kept while it is sent
    return SendImage(channel, image, flag, sink);
}

TransferOutcome TransferBootFirmware(J2534_ULONG channel, const std::string& path, bool flag,
                                     COperationSink& sink) {
    std::string image;
    std::error_code ec;
    // Tells a truly empty regular file apart from a failed read. A zero result from ReadBinaryFile
    // counts as unreadable unless the file exists with size zero, and such a file is sent as one
    // empty block.
    const bool empty = std::filesystem::is_regular_file(path, ec) &&
                       std::filesystem::file_size(path, ec) == 0 && !ec;
    if (CBoostFileUtils::GetInstance()->ReadBinaryFile(path, image) == 0 && !empty) {
        TransferOutcome unread;
        unread.reason = "cannot read " + path;
        sink.Message("Cannot read the firmware file " + path + ".");
        // Returns without the end command, since no block was sent.
        return unread;
    }
    return SendImage(channel, image, flag, sink);
}

device::Outcome UpdateApplication(J2534_ULONG channel, const AppInfoMap& apps,
                                  const std::string& version, const std::string& programDir,
                                  COperationSink& sink, CPreparedImage* prepared) {
    // A zero channel is refused before the device is asked, so DeviceAnswers is never called with
    // it.
    if (channel == 0 || !device::DeviceAnswers(channel)) {
        sink.Message(device::kConnectWithDevice);
        return device::Outcome::Failed("the device does not answer");
    }
    std::string path, key;
    bool flag = false;
    if (!SelectFirmwareEntry(apps, programDir, version, path, key, flag))
        return device::Outcome::Failed("no firmware list yet (Web DL)");
    if (path.empty() || !CBoostFileUtils::GetInstance()->Exists(path)) {
        sink.Message(kFileNotFound);
        return device::Outcome::Failed("no image of version \"" + version + "\"" +
                                       (path.empty() ? "" : " at " + path));
    }
    const TransferOutcome sent = TransferSealedFirmware(channel, key, path, flag, sink, prepared);
    if (!sent) return device::Outcome::Failed(sent.reason);
    sink.Message(kUpdateDone);
    return device::Outcome::Done();
}

void PrepareApplication(const AppInfoMap& apps, const std::string& version,
                        const std::string& programDir, CPreparedImage& prepared) {
    std::string path, key;
    bool flag = false;
    // The path and key come from the same SelectFirmwareEntry call that UpdateApplication makes,
    // so Take later finds them equal when manifest, folder and version are unchanged.
    if (SelectFirmwareEntry(apps, programDir, version, path, key, flag) && !path.empty() &&
        CBoostFileUtils::GetInstance()->Exists(path))
        prepared.Prepare(path, key);
}

bool ReadyForBootUpdate(J2534_ULONG channel, COperationSink& sink) {
    if (channel == 0) {
        sink.Message(device::kConnectWithDevice);
        return false;
    }
    // When the device does not answer, this function itself tells the sink nothing.
    return device::DeviceAnswers(channel);
}

device::Outcome UpdateBoot(J2534_ULONG channel, const std::string& path, COperationSink& sink) {
    if (path.empty()) return device::Outcome::Failed("no file chosen");
    // Boot images always go out with the flag off.
    const TransferOutcome sent = TransferBootFirmware(channel, path, false, sink);
    if (!sent) return device::Outcome::Failed(sent.reason);
    sink.Message(kUpdateDone);
    return device::Outcome::Done();
}

}  // namespace firmware
