// How much a client may send, how long it may take, and how many clients are served at once:
// the bounds that keep slow, broken or hostile clients from holding the service's memory and
// threads. They hold for every database engine behind the service.
#pragma once

#include <chrono>
#include <cstddef>

struct TransferLimits {
    size_t bodyBytes = 256u << 10;  // one request body as decoded (chunks, gzip): 413 above
    size_t headBytes = 64u << 10;   // request line and headers: 431 above
    // From the first byte of a request (from the connection's start for its first request)
    // until its head and body are in: 408 after.
    std::chrono::milliseconds requestTime{5000};
    std::chrono::milliseconds idleTime{5000};   // a kept-alive connection waiting for a request
    std::chrono::milliseconds writeTime{5000};  // the client taking each part of an answer
    int connections = 256;  // served at once, a thread each (started as needed); more wait
};
