// The subcommands with their options and help texts.
#include "cli/commands.h"

namespace cli {
namespace {

// The help texts are stored as Command::help and printed whole for a subcommand's --help.
constexpr char kDevicesHelp[] =
    "usage: velkor devices [--scan [--timeout SECONDS]]\n"
    "\n"
    "Lists the registered J2534 interfaces (name, vendor, library). With --scan also the\n"
    "serial ports and the Wi-Fi devices SSDP finds within SECONDS (default 5; the search\n"
    "uses SSDPort, SSDPMsg and SSDPInterface of Passthru.ini in the program folder).\n";

// The default device named here is the same text as kDefaultDevice.
constexpr char kInfoHelp[] =
    "usage: velkor info [--device NAME] [--json]\n"
    "\n"
    "Connects the device (default QVX_USB_J2534), prints its hardware information (firmware\n"
    "version, microcontroller, device identifier) and disconnects. --json prints one JSON\n"
    "object with the members device, version, mcu and device_id.\n";

constexpr char kFetchHelp[] =
    "usage: velkor fetch\n"
    "\n"
    "Logs in with the account of the program folder, downloads the firmware manifest\n"
    "AppConfig.dfu and the application files it lists (a copy whose CRC-32 matches is kept)\n"
    "and lists the firmware versions. The password is taken from VELKOR_PASSWORD, never from\n"
    "the command line; VELKOR_USER, when set, must name the account.\n";

constexpr char kFlashHelp[] =
    "usage: velkor flash (--version TEXT | --boot FILE) [--device NAME]... [--all]\n"
    "\n"
    "Sends the sealed application image of a firmware version of the kept manifest (see\n"
    "fetch), or a plain boot image FILE, in 1024-byte blocks. --device may be given more\n"
    "than once, --all takes every registered interface; the devices are flashed one after\n"
    "the other, each reported on a line of its own, and a failure does not stop the others.\n"
    "The exit code is 0 only when every device took the image.\n";

// The MODE words listed here are the words of kModes used by RunWifi. Both passwords are read from
// environment variables, so no option exists for them.
constexpr char kWifiHelp[] =
    "usage: velkor wifi MODE [--device NAME] [options] [--yes]\n"
    "\n"
    "Sets the device's network connection, as the network settings dialog does. MODE:\n"
    "  ap          Wifi AP mode\n"
    "  static      Exten Wifi AP(Static IP): --ssid, --local-ip [--gateway] [--subnet]\n"
    "  wifi-mqtt   Exten Wifi AP(Mqtt): --ssid and the MQTT options\n"
    "  lte         LTE 4G(Mqtt): the MQTT options\n"
    "MQTT options: --mqtt-server HOST --mqtt-port N (1883) --mqtt-user NAME, --mac MAC (the\n"
    "device's own by default). The Wi-Fi password is taken from VELKOR_WIFI_PASSWORD, the\n"
    "MQTT password from VELKOR_MQTT_PASSWORD. The dialog's question is answered by --yes, or\n"
    "on a terminal by the user.\n";

}  // namespace

// Built once, on the first call, as a function-local static and returned by reference; the
// entries' order is the overview's order. Each entry gives the name, summary, help, accepted
// options and run function. As the help texts show, the first option list holds options given with
// a value (--timeout SECONDS, --device NAME), and the second holds bare flags (--scan, --json,
// --all, --yes). fetch lists neither kind. flash keeps "device" among the value options even
// though it may be repeated.
const std::vector<Command>& Commands() {
    static const std::vector<Command> commands{
        {"devices",
         "list the registered J2534 interfaces (--scan: serial ports, SSDP)",
         kDevicesHelp,
         {{"timeout"}, {"scan"}},
         RunDevices},
        {"info",
         "print a device's hardware information",
         kInfoHelp,
         {{"device"}, {"json"}},
         RunInfo},
        {"fetch",
         "log in, download the manifest and application files, list versions",
         kFetchHelp,
         {{}, {}},
         RunFetch},
        {"flash",
         "send an application or boot image to one or more devices",
         kFlashHelp,
         {{"version", "boot", "device"}, {"all"}},
         RunFlash},
        {"wifi",
         "set a device's network mode",
         kWifiHelp,
         {{"device", "ssid", "local-ip", "gateway", "subnet", "mac", "mqtt-server", "mqtt-port",
           "mqtt-user"},
          {"yes"}},
         RunWifi},
    };
    return commands;
}

}  // namespace cli
