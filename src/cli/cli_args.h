// The command line of one subcommand: its options by name (a value option may be given more
// than once), its flags, and the words that are no option. What each subcommand accepts is
// declared once, so unknown or incomplete options are usage errors.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace cli {

// Exit codes a script can act on.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// What a subcommand accepts: options that take a value ("--device NAME") and flags.
struct AcceptedOptions {
    std::set<std::string> values;
    std::set<std::string> flags;
};

struct Args {
    std::map<std::string, std::vector<std::string>> values;
    std::set<std::string> flags;
    std::vector<std::string> words;

    bool Has(const std::string& name) const { return flags.count(name) || values.count(name); }
    // The last value given for `name`, or `fallback`.
    std::string Value(const std::string& name, const std::string& fallback = "") const;
    const std::vector<std::string>& All(const std::string& name) const;
};

// Parses `argv` (the words after the subcommand) against `accepted`: "--name value",
// "--name=value", flags, and "--" ending the options. False with `error` for an unknown
// option, a value option without its value, or a value given to a flag.
bool ParseArgs(const std::vector<std::string>& argv, const AcceptedOptions& accepted, Args& args,
               std::string& error);

}  // namespace cli
