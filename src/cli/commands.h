// The subcommands of the command-line front end. Each takes its words after the subcommand
// name and returns the exit code: 0 done, 1 failed (one line on the standard error stream
// says why), 2 usage (the usage line follows).
#pragma once

#include <string>
#include <vector>

#include "cli/cli_args.h"

namespace cli {

struct Command {
    const char* name;
    const char* summary;  // one line for the overview
    const char* help;     // the whole --help text
    AcceptedOptions options;
    int (*run)(const Args& args);
};

// Every subcommand, in the order the overview lists them.
const std::vector<Command>& Commands();

// Runs the program for `argv` (argv[0] excluded).
int Main(const std::vector<std::string>& argv);

// "velkor <command>: <reason>" on the standard error stream; returns kExitFailed.
int Fail(const std::string& command, const std::string& reason);
// The usage error and the subcommand's usage line; returns kExitUsage.
int UsageError(const std::string& command, const std::string& error);

// Whether standard output is a terminal (progress bars, questions).
bool OutputIsTerminal();

// The value of an environment variable, "" when unset (secrets come from there, never from
// the command line).
std::string Env(const char* name);

// The program folder (the window's: beside the executable, or the user's own when installed).
std::string ProgramDir();

int RunDevices(const Args& args);
int RunInfo(const Args& args);
int RunFetch(const Args& args);
int RunFlash(const Args& args);
int RunWifi(const Args& args);

}  // namespace cli
