/*
 * Turns the words of a subcommand into flags, value options and plain words, checking them against
 * the AcceptedOptions the subcommand declares. ParseArgs walks argv once and stops at the first
 * usage error, filling error for the caller to print. Args::Has, Value and All then read back what
 * was parsed.
 */
#include "cli/cli_args.h"

namespace cli {

std::string Args::Value(const std::string& name, const std::string& fallback) const {
    const auto it = values.find(name);
    // The last occurrence wins, so "--device a --device b" gives "b".
    return it == values.end() || it->second.empty() ? fallback : it->second.back();
}

const std::vector<std::string>& Args::All(const std::string& name) const {
    // An empty vector with static lifetime lets the function return a reference even for a name
    // that was never given.
    static const std::vector<std::string> kNone;
    const auto it = values.find(name);
    return it == values.end() ? kNone : it->second;
}

bool ParseArgs(const std::vector<std::string>& argv, const AcceptedOptions& accepted, Args& args,
               std::string& error) {
    // Cleared by "--". From then on every word, even "--x", is a plain word.
    bool options = true;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        const std::string& word = argv[i];
        // Words shorter than 3 characters, or not starting with "--", are not long options; "--"
        // itself has length 2 and lands here.
        if (!options || word.size() < 3 || word.compare(0, 2, "--") != 0) {
            if (options && word == "--") {
                options = false;
                continue;
            }
            // Any other word starting with a dash, such as "-v", is rejected, while "-" alone
            // counts as a plain word.
            if (options && word.size() > 1 && word[0] == '-' && word != "-") {
                error = "unknown option " + word;
                return false;
            }
            args.words.push_back(word);
            continue;
        }
        const std::size_t eq = word.find('=');
        // The name lies between "--" and "=". For "--device=x", eq is 8 and substr(2, 6) gives
        // "device"; without "=", npos takes the rest of the word.
        const std::string name = word.substr(2, eq == std::string::npos ? eq : eq - 2);
        if (accepted.flags.count(name)) {
            if (eq != std::string::npos) {
                error = "--" + name + " takes no value";
                return false;
            }
            args.flags.insert(name);
        } else if (accepted.values.count(name)) {
            if (eq == std::string::npos && i + 1 >= argv.size()) {
                error = "--" + name + " needs a value";
                return false;
            }
            // "--name=" stores an empty value. The separate form takes the next word as it is, so
            // "--device --all" stores "--all" as the device.
            args.values[name].push_back(eq == std::string::npos ? argv[++i] : word.substr(eq + 1));
        } else {
            error = "unknown option --" + name;
            return false;
        }
    }
    return true;
}

}  // namespace cli
