// velkor wifi: the network modes of the settings dialog, with the dialog's checks.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <unistd.h>

#include "cli/commands.h"
#include "cli/console_sink.h"
#include "cli/device_session.h"
#include "platform/elevation.h"
#include "provision/network_settings.h"

namespace cli {
namespace {

using provision::NetworkMode;

// Pairs a MODE word of the command line with its network mode; ModeOf searches kModes in order.
struct ModeName {
    const char* word;
    NetworkMode mode;
};
constexpr ModeName kModes[] = {{"ap", NetworkMode::kWifiAp},
                               {"static", NetworkMode::kStaticIp},
                               {"wifi-mqtt", NetworkMode::kWifiMqtt},
                               {"lte", NetworkMode::kLte}};

// The mode of a word, or of the dialog's own network type text.
bool ModeOf(const std::string& word, NetworkMode& mode) {
    for (const ModeName& m : kModes)
        if (word == m.word) {
            mode = m.mode;
            return true;
        }
    // Falls back to the dialog's own network type text, so either "lte" or the dialog's wording
    // selects the mode. On false, mode is left as it was.
    if (auto named = provision::ModeOfNetworkType(word)) {
        mode = *named;
        return true;
    }
    return false;
}

// The dialog's question: --yes answers it; a terminal asks the user; else it is not given.
bool Answer(const std::string& question, bool yes, COperationSink& sink, bool& unanswered) {
    if (yes) return true;
    // The user is asked only when both standard input and standard output are terminals. Otherwise
    // the answer is no, and unanswered is set so RunWifi can report "not confirmed" instead of the
    // last message.
    if (::isatty(STDIN_FILENO) != 1 || !OutputIsTerminal()) {
        unanswered = true;
        return false;
    }
    sink.Message(question + " [y/N]");
    std::string line;
    std::getline(std::cin, line);
    // Only the exact replies "y", "Y" and "yes" count as yes. An empty line, or the end of input,
    // gives no.
    return line == "y" || line == "Y" || line == "yes";
}

// Both passwords come only from environment variables, which are "" when unset. mqttPort defaults
// to "1883", and mac defaults to the MAC passed in.
provision::NetworkFields Fields(const Args& args, const std::string& mac) {
    provision::NetworkFields f;
    f.ssid = args.Value("ssid");
    f.password = Env("VELKOR_WIFI_PASSWORD");
    f.localIp = args.Value("local-ip");
    f.gateway = args.Value("gateway");
    f.subnet = args.Value("subnet");
    f.mac = args.Value("mac", mac);
    f.mqttServer = args.Value("mqtt-server");
    f.mqttPort = args.Value("mqtt-port", "1883");
    f.mqttUser = args.Value("mqtt-user");
    f.mqttPassword = Env("VELKOR_MQTT_PASSWORD");
    return f;
}

}  // namespace

int RunWifi(const Args& args) {
    // Exactly one positional word, the MODE, is accepted.
    if (args.words.size() != 1) return UsageError("wifi", "give one MODE");
    NetworkMode mode{};
    if (!ModeOf(args.words.front(), mode))
        return UsageError("wifi", "unknown MODE \"" + args.words.front() + "\"");
    std::string reason;
    // Checked before connecting, so a user without the right fails without opening the device. The
    // reason from IsUserAnAdmin goes into the message.
    if (!platform::IsUserAnAdmin(&reason))
        return Fail("wifi",
                    "the J2534 registrations cannot be changed by this user (" + reason + ")");
    const std::string name = args.Value("device", kDefaultDevice);
    CConsoleSink sink(stdout, false);
    CDeviceSession session;
    const device::Outcome connected = session.Connect(name, sink);
    if (!connected) return Fail("wifi", name + ": " + connected.reason);
    device::HwInfo info;  // the device's MAC, for the MQTT text
    // If the read fails or gives no MAC, session.Mac() keeps whatever Connect left there, and that
    // value becomes the --mac default.
    if (device::ReadHwInfo(session.Channel(), info) == STATUS_NOERROR && info.hasMac)
        session.Mac() = info.mac;

    std::string said;
    bool unanswered = false;
    // The first callback shows a text and keeps the latest one in said. The second answers the
    // dialog's question through Answer, which may set unanswered.
    const provision::Prompts prompts{[&](const std::string& text) {
                                         sink.Message(text);
                                         said = text;
                                     },
                                     [&](const std::string& question) {
                                         return Answer(question, args.Has("yes"), sink, unanswered);
                                     }};
    const provision::SaveOutcome saved =
        provision::SaveNetworkSettings(mode, Fields(args, session.Mac()), session.Channel(),
                                       *CPassThruDll::GetInstance(), prompts);
    // These values are shown whenever SaveNetworkSettings produced them, even when nothing was
    // saved.
    if (!saved.hexIp.empty()) sink.Message("HEX IP: " + saved.hexIp);
    if (!saved.mqttConfig.empty()) sink.Message("MQTT Cfg: " + saved.mqttConfig);
    if (saved.saved) return kExitDone;
    // The failure reason is chosen in this order: an unanswered question, then the last message
    // shown, then "not saved".
    if (unanswered) return Fail("wifi", "not confirmed: give --yes to answer the question");
    return Fail("wifi", said.empty() ? "not saved" : said);
}

}  // namespace cli
