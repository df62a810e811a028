/*
 * Runs the command-line front end. Main picks a subcommand from Commands() by the first word, then
 * parses the remaining words with ParseArgs against that command's options plus a "help" flag
 * added for every command. It then settles the program folder and calls the command's run. Fail
 * and UsageError print a one-line "velkor <command>: ..." message to standard error and return the
 * exit code, so subcommands can return their result directly. Env, ProgramDir and OutputIsTerminal
 * are helpers shared by the subcommands.
 */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/commands.h"
#include "config/fltf_db_util.h"
#include "config/program_folder.h"

namespace cli {
namespace {

constexpr char kProgram[] = "velkor";

constexpr char kOverview[] =
    "usage: velkor <command> [options]\n"
    "       velkor <command> --help\n"
    "\n"
    "Works the Velkor ESP32 J2534 interfaces from the program folder of the window tool.\n"
    "Exit codes: 0 done, 1 failed (the reason on standard error), 2 usage.\n"
    "\n"
    "commands:\n";

// A linear search by exact name; null for an unknown command.
const Command* Find(const std::string& name) {
    for (const Command& c : Commands())
        if (name == c.name) return &c;
    return nullptr;
}

void PrintOverview(std::FILE* out) {
    std::fputs(kOverview, out);
    // "%-8s" pads each name to eight columns so the summaries line up.
    for (const Command& c : Commands()) std::fprintf(out, "  %-8s %s\n", c.name, c.summary);
}

}  // namespace

bool OutputIsTerminal() {
    // isatty returns 1 only when standard output is a terminal; subcommands pass this answer to
    // CConsoleSink.
    return ::isatty(STDOUT_FILENO) == 1;
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one both give "", so an empty VELKOR_PASSWORD counts as not
    // set.
    return value ? value : "";
}

std::string ProgramDir() {
    return CFltfDBUtil().GetModuleDir();
}

int Fail(const std::string& command, const std::string& reason) {
    std::string line = reason;
    // Line breaks become spaces, so each failure stays one line on standard error, for example
    // "velkor fetch: login: ...".
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "%s %s: %s\n", kProgram, command.c_str(), line.c_str());
    return kExitFailed;
}

int UsageError(const std::string& command, const std::string& error) {
    std::fprintf(stderr, "%s %s: %s\n", kProgram, command.c_str(), error.c_str());
    if (const Command* c = Find(command)) {
        const std::string help = c->help;
        // Only the first line of the command's help is printed, as a usage reminder; an unknown
        // command gets no reminder.
        std::fprintf(stderr, "%s\n", help.substr(0, help.find('\n')).c_str());
    }
    return kExitUsage;
}

int Main(const std::vector<std::string>& argv) {
    // With no command the overview goes to standard error as a usage error. An explicit help
    // request goes to standard output and succeeds.
    if (argv.empty()) {
        PrintOverview(stderr);
        return kExitUsage;
    }
    if (argv[0] == "--help" || argv[0] == "-h" || argv[0] == "help") {
        PrintOverview(stdout);
        return kExitDone;
    }
    const Command* command = Find(argv[0]);
    if (!command) {
        std::fprintf(stderr, "%s: unknown command \"%s\"\n", kProgram, argv[0].c_str());
        PrintOverview(stderr);
        return kExitUsage;
    }
    const std::vector<std::string> rest(argv.begin() + 1, argv.end());
    AcceptedOptions accepted = command->options;
    // Every command accepts --help without declaring it. Parsing still runs first, so "--help
    // --bogus" is a usage error.
    accepted.flags.insert("help");
    Args args;
    std::string error;
    if (!ParseArgs(rest, accepted, args, error)) return UsageError(command->name, error);
    if (args.Has("help")) {
        std::fputs(command->help, stdout);
        return kExitDone;
    }
    // The window's program folder: beside the executable, or the user's own for an installed
    // copy.
    const config::ProgramFolder folder = config::SettleProgramFolder();
    // The folder is settled only after parsing and help, so --help works even when no program
    // folder can be found. An empty path means failure with folder.error as the reason.
    if (folder.path.empty()) return Fail(command->name, folder.error);
    return command->run(args);
}

}  // namespace cli
