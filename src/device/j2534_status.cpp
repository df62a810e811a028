/*
 * Turns a J2534 status code into text for failure messages, naming the code's meaning when the
 * table knows it.
 */
#include "device/j2534_status.h"

namespace device {
namespace {

// The statuses of J2534 04.04, in code order from 1.
constexpr const char* kStatusTexts[] = {
    "not supported",
    "invalid channel ID",
    "invalid protocol ID",
    "null parameter",
    "invalid Ioctl value",
    "invalid flags",
    "failed",
    "device not connected",
    "timeout",
    "invalid message",
    "invalid time interval",
    "exceeded limit",
    "invalid message ID",
    "device in use",
    "invalid Ioctl ID",
    "buffer empty",
    "buffer full",
    "buffer overflow",
    "pin invalid",
    "channel in use",
    "message protocol ID",
    "invalid filter ID",
    "no flow control",
    "not unique",
    "invalid baud rate",
    "invalid device ID",
};

}  // namespace

std::string DescribeStatus(J2534_LONG status) {
    std::string text = "status " + std::to_string(status);
    constexpr J2534_LONG count = sizeof kStatusTexts / sizeof kStatusTexts[0];
    if (status == STATUS_NOERROR) return text + " (no error)";
    // The table holds codes 1 to 26 at index code - 1: 9 gives "status 9 (timeout)", while 27 or a
    // negative code gives only the number.
    if (status >= 1 && status <= count) text += std::string(" (") + kStatusTexts[status - 1] + ")";
    return text;
}

}  // namespace device
