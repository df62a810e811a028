/*
 * Turns the operation sink's calls into console output. Progress and Detail record the latest
 * progress text and detail. On a terminal, each change redraws one line in place; otherwise a
 * "Download:N %" text is printed only when its tens value changes, and other progress texts are
 * printed as lines. Every plain line first ends an open bar, so text never lands on the bar's
 * line, and the destructor ends a bar still open.
 */
#include "cli/console_sink.h"

#include <utility>

namespace cli {

// The space before %c skips any white space, and %c must then read '%'. So "Download:50 %" and
// "Download:50%" give 50, "Download:150 %" gives -1, and "Download:50" gives -1 because only one
// field matches.
long ProgressPercent(const std::string& text) {
    long percent = -1;
    char rest = 0;
    if (std::sscanf(text.c_str(), "Download:%ld %c", &percent, &rest) != 2 || rest != '%')
        return -1;
    return percent < 0 || percent > 100 ? -1 : percent;
}

std::string BarText(long percent, const std::string& detail, int width) {
    // Integer division truncates: 50 % with width 30 gives 15 '#' and 15 '.'. Percent is expected
    // to be within 0..100, as ProgressPercent returns.
    const long marks = percent * width / 100;
    std::string bar = "[" + std::string(static_cast<std::size_t>(marks), '#') +
                      std::string(static_cast<std::size_t>(width - marks), '.') + "] ";
    char number[8];
    // The longest result, "100 %", fits the 8-byte buffer.
    std::snprintf(number, sizeof number, "%3ld %%", percent);
    bar += number;
    if (!detail.empty()) bar += "  " + detail;
    return bar;
}

CConsoleSink::CConsoleSink(std::FILE* out, bool terminal, std::string prefix)
    : m_out(out), m_terminal(terminal), m_prefix(std::move(prefix)) {}

CConsoleSink::~CConsoleSink() {
    EndBar();
}

void CConsoleSink::Line(const std::string& text) {
    EndBar();
    std::string::size_type start = 0;
    do {  // a message of several lines keeps the prefix on each
        const std::string::size_type end = text.find('\n', start);
        std::fprintf(m_out, "%s%s\n", m_prefix.c_str(), text.substr(start, end - start).c_str());
        // For the last part, find gives npos, substr takes the rest, and start becomes npos, which
        // ends the loop. A trailing newline therefore prints one more line holding only the
        // prefix.
        start = end == std::string::npos ? end : end + 1;
    } while (start != std::string::npos);
    std::fflush(m_out);
}

void CConsoleSink::Message(const std::string& text) {
    Line(text);
}

void CConsoleSink::Progress(const std::string& text) {
    m_progress = text;
    m_percent = ProgressPercent(text);
    if (m_terminal) return Draw();
    if (m_percent < 0) return Line(text);
    // m_printedTenth starts at -1, so the first percentage is always printed. After that, for
    // example, 47 and then 53 prints at 53, and a following 59 is skipped.
    const long tenth = m_percent / 10;
    if (tenth == m_printedTenth) return;
    m_printedTenth = tenth;
    Line(m_detail.empty() ? text : text + "  " + m_detail);
}

void CConsoleSink::Detail(const std::string& text) {
    m_detail = text;
    if (m_terminal) return Draw();
    // A finished transfer says how long it took ("..., took 0:02"); other details join the
    // next progress line.
    if (text.find(", took ") != std::string::npos) Line(text);
}

void CConsoleSink::Draw() {
    const std::string text = m_percent >= 0
                                 ? BarText(m_percent, m_detail)
                                 : m_progress + (m_detail.empty() ? "" : "  " + m_detail);
    // \r returns to the start of the line, and \033[K erases whatever a longer earlier text left
    // to the right.
    std::fprintf(m_out, "\r%s%s\033[K", m_prefix.c_str(), text.c_str());
    std::fflush(m_out);
    m_barOpen = true;
}

void CConsoleSink::EndBar() {
    // Only an open bar gets a line break, so repeated calls add nothing.
    if (!m_barOpen) return;
    std::fputc('\n', m_out);
    std::fflush(m_out);
    m_barOpen = false;
}

}  // namespace cli
