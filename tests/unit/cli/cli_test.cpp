// The command line's own pieces: option parsing and the console progress.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/cli_args.h"
#include "cli/console_sink.h"

namespace {

using cli::AcceptedOptions;
using cli::Args;

// The first list holds options that take a value and the second holds flags, as the refusals below
// show.
const AcceptedOptions kAccepted{{"device", "version"}, {"all", "json"}};

TEST(ParseArgs, ValuesFlagsAndWords) {
    Args a;
    std::string error;
    // A repeated --device is kept in order and Value answers the last; --device=B counts the same
    // as a separate value, and -- makes everything after it a word.
    ASSERT_TRUE(cli::ParseArgs({"--device", "A", "--all", "--device=B", "word", "--", "--json"},
                               kAccepted, a, error))
        << error;
    EXPECT_EQ(a.All("device"), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(a.Value("device"), "B");
    EXPECT_TRUE(a.Has("all"));
    EXPECT_FALSE(a.Has("json"));  // after "--" it is a word
    EXPECT_EQ(a.words, (std::vector<std::string>{"word", "--json"}));
    EXPECT_EQ(a.Value("version", "none"), "none");
    // A value that looks like an option is still the option's value.
    Args b;
    // The argument after an option that takes a value is its value whatever it looks like, so
    // --all is not set here.
    ASSERT_TRUE(cli::ParseArgs({"--version", "--all"}, kAccepted, b, error));
    EXPECT_EQ(b.Value("version"), "--all");
    EXPECT_FALSE(b.Has("all"));
}

TEST(ParseArgs, RefusesWhatTheSubcommandDoesNotTake) {
    const struct {
        std::vector<std::string> argv;
        const char* error;
    } cases[] = {
        {{"--password", "x"}, "unknown option --password"},
        {{"-v"}, "unknown option -v"},
        {{"--device"}, "--device needs a value"},
        {{"--all=1"}, "--all takes no value"},
    };
    for (const auto& c : cases) {
        Args a;
        std::string error;
        EXPECT_FALSE(cli::ParseArgs(c.argv, kAccepted, a, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

TEST(ConsoleProgress, PercentOnlyOfTransferTexts) {
    // Only Download texts ending in a percent up to 100 give a number; any other, including 135,
    // gives -1.
    EXPECT_EQ(cli::ProgressPercent("Download:35 %"), 35);
    EXPECT_EQ(cli::ProgressPercent("Download:100 %"), 100);
    EXPECT_EQ(cli::ProgressPercent("Download:(3  - 1 = 2)"), -1);  // the Web DL's count
    EXPECT_EQ(cli::ProgressPercent("Download:135 %"), -1);
    // With width 10, 50 % fills 5 of the 10 places; the percent is padded to three places after a
    // space, and the detail follows after two spaces only when it is not empty.
    EXPECT_EQ(cli::BarText(50, "1.95 MB/s, 0:02 left", 10),
              "[#####.....]  50 %  1.95 MB/s, 0:02 left");
    EXPECT_EQ(cli::BarText(100, "", 4), "[####] 100 %");
}

std::string Printed(bool terminal, void (*work)(cli::CConsoleSink&)) {
    std::FILE* f = std::tmpfile();
    {
        // The inner braces end the sink before the rewind, so whatever it writes as it ends is in
        // the file too.
        cli::CConsoleSink sink(f, terminal, "DEV: ");
        work(sink);
    }
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(f);
    return text;
}

void Transfer(cli::CConsoleSink& sink) {
    for (int p : {1, 5, 10, 11, 35}) sink.Progress("Download:" + std::to_string(p) + " %");
    sink.Detail("2.00 MB/s, 0:01 left");
    sink.Progress("Download:99 %");
    sink.Message("Software Update Done.\nPlease reset device");
}

// The terminal bar here is 30 places wide: at 35 % it shows 10 marks and 20 dots, and each redraw
// starts with a carriage return and ends by clearing the rest of the line.
TEST(ConsoleSink, TerminalRedrawsOneBarAndEndsItBeforeAMessage) {
    const std::string text = Printed(true, Transfer);
    EXPECT_EQ(text.find('\n'), text.rfind("\nDEV: Software"));  // no line break inside the bar
    EXPECT_NE(text.find("\rDEV: [##########" + std::string(20, '.') + "]  35 %\033[K"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("]  99 %  2.00 MB/s, 0:01 left\033[K\nDEV: Software Update Done.\n"
                        "DEV: Please reset device\n"),
              std::string::npos)
        << text;
}

TEST(ConsoleSink, PlainOutputPrintsEveryTenthOnce) {
    // Plain output prints a percent only when it enters a new tenth: 5 and 11 fall in the tenths
    // of 1 and 10 and are left out, and the detail joins the next printed line.
    EXPECT_EQ(Printed(false, Transfer),
              "DEV: Download:1 %\nDEV: Download:10 %\nDEV: Download:35 %\n"
              "DEV: Download:99 %  2.00 MB/s, 0:01 left\n"
              "DEV: Software Update Done.\nDEV: Please reset device\n");
}

}  // namespace
