// An operation sink for tests: keeps everything it is told, in order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "device/operation_sink.h"

class RecordingSink : public COperationSink {
public:
    void Message(const std::string& text) override { messages.push_back(text); }
    void Progress(const std::string& text) override {
        progress.push_back(text);
        if (onProgress) onProgress(progress.size());
    }
    void Detail(const std::string& text) override { details.push_back(text); }
    void Pump() override { ++pumps; }

    std::vector<std::string> messages, progress, details;
    int pumps = 0;
    // Called after each progress text with the number of texts so far.
    std::function<void(std::size_t)> onProgress;
};
