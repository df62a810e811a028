// passthru-sim: registers the simulated device and looks after its state folder.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/json_text.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "sim_announce.h"
#include "sim_state.h"

namespace {

// Printed to stderr, with exit status 2, when no command is given or the command and its arguments
// match none of the cases in main.
constexpr char kUsage[] =
    "usage: passthru-sim COMMAND\n"
    "  register [--name NAME] [--dir DIR] [--lib PATH] [--force]\n"
    "                     write DIR/NAME.json (NAME QVX_USB_J2534, DIR $PASSTHRU_DIR or\n"
    "                     ~/.passthru, PATH the library beside this program)\n"
    "  fault KEY [VALUE]  set a fault (no VALUE removes it): unplugged, refuse_blocks_after,\n"
    "                     refuse_end, block_delay_ms, hw_info_size, hw_info_reply,\n"
    "                     refuse_setting (names, e.g. wifi_ssid,network_mode),\n"
    "                     mac, version\n"
    "  faults             print the fault settings\n"
    "  journal [--clear]  print (or empty) the journal of calls\n"
    "  image OUT          copy the last received firmware image to OUT\n"
    "  settings           print the network settings received\n"
    "  reset              remove faults, journal, settings and image\n"
    "  mqtt [TEXT]        open an MQTT connection text (default: the \"MQTT\" value of the\n"
    "                     QVX_USB_J2534 registration) as the Wi-Fi/MQTT variant does\n"
    "  announce [--name NAME] [--interface ADDR] [--port N] [--every MS]\n"
    "                     the Wi-Fi variant on the network until ended: SSDP NOTIFY and\n"
    "                     answers on ADDR (127.0.0.1) port N (1900), its description over\n"
    "                     HTTP; NAME QVX_WIFIAP_J2534-<MAC>\n"
    "The state folder is $PASSTHRU_SIM_STATE, else ~/.passthru-sim.\n";

// Returns 1, the exit status of every command that fails.
int Fail(const std::string& message) {
    std::fprintf(stderr, "passthru-sim: %s\n", message.c_str());
    return 1;
}

// Takes the value after the first `name` and erases both words, so whatever remains can be
// reported as unknown. If `name` is the last word it has no value and stays in `args`; the callers
// then reject it as an unknown argument. Returns `def` when the name is absent.
std::string Option(std::vector<std::string>& args, const std::string& name,
                   const std::string& def) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == name) {
            std::string v = args[i + 1];
            args.erase(args.begin() + i, args.begin() + i + 2);
            return v;
        }
    }
    return def;
}

// Refuses to replace a registration of another library unless forced.
int Register(std::vector<std::string> args) {
    // Removes --force wherever it stands; erase returns the next iterator, so the loop advances
    // only when nothing was erased.
    bool force = false;
    for (auto it = args.begin(); it != args.end();)
        if (*it == "--force")
            it = args.erase(it), force = true;
        else
            ++it;
    std::string name = Option(args, "--name", "QVX_USB_J2534");
    std::string dir = Option(args, "--dir", platform::PassThruStoreFolder());
    std::string lib = Option(args, "--lib", platform::ModuleDirectory() + "/libpassthru-sim.so");
    // Anything the options did not consume is an error, and the first leftover word is the one
    // reported.
    if (!args.empty()) return Fail("unknown argument " + args[0]);
    ::mkdir(dir.c_str(), 0755);
    // The registration file is DIR/NAME.json, e.g. ~/.passthru/QVX_USB_J2534.json with the
    // defaults.
    std::string file = dir + "/" + name + ".json";
    std::string old;
    // An existing file whose text lacks "passthru-sim" counts as another library's registration. A
    // file that is missing or unreadable does not block the write.
    if (!force && platform::ReadWholeFile(file, old) &&
        old.find("passthru-sim") == std::string::npos)
        return Fail(file + " registers another library; use --force to replace it");
    // JSON built by hand; only the name and the library path come from input, and JsonQuote quotes
    // both.
    std::string text = "{\n  \"NAME\": " + platform::JsonQuote(name) +
                       ",\n  \"VENDOR\": \"Velkor simulated device\",\n  \"FUNCTION_LIB\": " +
                       platform::JsonQuote(lib) + ",\n  \"CONFIG_APP\": \"\"\n}\n";
    // A registration other programs read: synced like the registry's own writes.
    std::string why;
    if (!platform::ReplaceWholeFile(file, text, platform::FileSync::FileAndFolder, &why))
        return Fail(why);
    // On success the written file's path goes to stdout.
    std::printf("%s\n", file.c_str());
    return 0;
}

// A missing or unreadable file prints nothing and still succeeds, so `faults` or `journal` before
// anything was written prints an empty result.
int Print(const std::string& path) {
    std::string text;
    if (platform::ReadWholeFile(path, text)) std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

int Image(const std::string& folder, const std::vector<std::string>& args) {
    if (args.size() != 1) return Fail("image needs one output path");
    std::string image;
    // image.bin is written by the device only when a transfer ends well, and `reset` removes it.
    if (!platform::ReadWholeFile(folder + "/image.bin", image))
        return Fail("no image received yet");
    // A copy for the caller to look at: no sync.
    std::string why;
    if (!platform::ReplaceWholeFile(args[0], image, platform::FileSync::None, &why))
        return Fail(why);
    std::printf("%zu bytes\n", image.size());
    return 0;
}

// Prints the plain MQTT connection text; fails when it does not open.
int Mqtt(const std::vector<std::string>& args) {
    std::string text;
    // With one argument the text is given directly; with none it comes from the QVX_USB_J2534
    // registration's MQTT value.
    if (args.size() == 1) {
        text = args[0];
    } else {
        auto key = platform::RegistryKey::Open(
            "SOFTWARE\\WOW6432Node\\PassThruSupport.04.04\\QVX_USB_J2534");
        // Fails when the key is absent or has no MQTT string.
        if (!key || !key->QueryString("MQTT", text)) return Fail("no MQTT value registered");
    }
    std::string plain;
    // On success, the plain connection text sim::OpenMqttConfig produces goes to stdout.
    if (!sim::OpenMqttConfig(text, plain)) return Fail("the MQTT text does not open");
    std::printf("%s\n", plain.c_str());
    return 0;
}

// Written only by the signal handler and read by the wait loop; volatile sig_atomic_t is the type
// the standard lets a handler write.
volatile sig_atomic_t g_ended = 0;

// Announces until SIGINT or SIGTERM.
int Announce(const std::string& folder, std::vector<std::string> args) {
    sim::AnnounceOptions options;
    // The default name reads the faults on each run, so a `fault mac` set earlier changes the
    // announced name.
    options.name = Option(args, "--name", "QVX_WIFIAP_J2534-" + sim::ReadFaults(folder).mac);
    options.interfaceAddress = Option(args, "--interface", "127.0.0.1");
    // atoi yields 0 for text that is not a number.
    options.ssdpPort = std::atoi(Option(args, "--port", "1900").c_str());
    options.notifyPeriodMs = std::atoi(Option(args, "--every", "10000").c_str());
    if (!args.empty()) return Fail("unknown argument " + args[0]);
    // Value-initialised, so the signal mask and the flags start out empty. A lambda without
    // captures converts to the plain handler pointer sa_handler needs.
    struct sigaction sa {};
    sa.sa_handler = [](int) { g_ended = 1; };
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sim::SsdpAnnouncer announcer;
    std::string error;
    if (!announcer.Start(options, &error)) return Fail(error);
    // The line is flushed at once, so a reader on a pipe sees the location before the process
    // blocks in pause().
    std::printf("%s at %s\n", options.name.c_str(), announcer.Location().c_str());
    std::fflush(stdout);
    while (!g_ended) pause();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The comma operator prints the usage text and then returns 2.
    if (argc < 2) return std::fputs(kUsage, stderr), 2;
    std::string cmd = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    std::string folder = sim::StateFolder();
    // `register` is handled before the state folder is created, since it writes only to the
    // registration folder.
    if (cmd == "register") return Register(args);
    ::mkdir(folder.c_str(), 0755);
    // With one argument the fault is removed (the last argument is true); with two it is set to
    // the value. Other counts fall through to the usage text.
    if (cmd == "fault" && (args.size() == 1 || args.size() == 2)) {
        if (!sim::WriteFault(folder, args[0], args.size() == 2 ? args[1] : "", args.size() == 1))
            return Fail("cannot write " + folder + "/faults");
        return 0;
    }
    if (cmd == "faults") return Print(folder + "/faults");
    if (cmd == "journal" && args.empty()) return Print(folder + "/journal");
    // The journal is truncated rather than removed, so the device's open append descriptor stays
    // valid and its next line starts the emptied file. A missing journal counts as cleared
    // (ENOENT).
    if (cmd == "journal" && args.size() == 1 && args[0] == "--clear")
        return ::truncate((folder + "/journal").c_str(), 0) == 0 || errno == ENOENT
                   ? 0
                   : Fail("cannot clear the journal");
    if (cmd == "image") return Image(folder, args);
    if (cmd == "announce") return Announce(folder, args);
    // `mqtt` with more than one argument falls through to the usage text.
    if (cmd == "mqtt" && args.size() <= 1) return Mqtt(args);
    if (cmd == "settings") {
        for (const auto& [k, v] : sim::ReadSettings(folder))
            std::printf("%s=%s\n", k.c_str(), v.c_str());
        return 0;
    }
    if (cmd == "reset") {
        // Missing files are ignored because remove's result is unchecked. A removed journal is one
        // the device sees by its link count, and it then opens a new one.
        for (const char* f : {"faults", "journal", "settings", "image.bin"})
            std::remove((folder + "/" + f).c_str());
        return 0;
    }
    // Reached for an unknown command or a known one with the wrong number of arguments.
    std::fputs(kUsage, stderr);
    return 2;
}
