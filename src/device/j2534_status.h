// Readable texts of the J2534 statuses, for messages that name a failure.
#pragma once

#include <string>

#include "device/j2534.h"

namespace device {

// "status 8 (device not connected)"; an unknown status gives "status N".
std::string DescribeStatus(J2534_LONG status);

}  // namespace device
