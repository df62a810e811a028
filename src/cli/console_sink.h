// The command-line front end's operation sink: the messages of the work as lines, and its
// progress as a bar redrawn in place on a terminal (percentage, rate, time left) or as plain
// lines every tenth of the way when the output goes to a file or a pipe.
#pragma once

#include <cstdio>
#include <string>

#include "device/operation_sink.h"

namespace cli {

class CConsoleSink : public COperationSink {
public:
    // `prefix` starts every line ("QVX_USB_J2534: " in a batch; may be empty).
    CConsoleSink(std::FILE* out, bool terminal, std::string prefix = "");
    ~CConsoleSink() override;
    CConsoleSink(const CConsoleSink&) = delete;
    CConsoleSink& operator=(const CConsoleSink&) = delete;

    void Message(const std::string& text) override;
    void Progress(const std::string& text) override;
    void Detail(const std::string& text) override;

    // Ends a bar in progress with its line break.
    void EndBar();

private:
    void Draw();
    void Line(const std::string& text);

    std::FILE* m_out;
    bool m_terminal;
    std::string m_prefix;
    std::string m_progress;  // the last progress text
    std::string m_detail;    // the last detail line
    long m_percent = -1;     // of the last "Download:N %", -1 for other texts
    long m_printedTenth = -1;
    bool m_barOpen = false;  // a bar is drawn without its line break yet
};

// The percentage of a transfer's progress text "Download:N %"; -1 for any other text.
long ProgressPercent(const std::string& text);

// The bar line: "[#####.....]  50 %  1.95 MB/s, 0:02 left", `width` marks wide.
std::string BarText(long percent, const std::string& detail, int width = 30);

}  // namespace cli
