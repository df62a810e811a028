// The peer of `velkor flash --boot`: the least a program can do for the same job. It loads
// the library, opens and connects the device, reads the image file whole, sends it straight
// through SendFirmwareBlock, ends the transfer and closes, with no checks, progress or
// messages. Usage: minimal_flash LIBRARY IMAGE
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "device/passthru_dll.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    CPassThruDll* dll = CPassThruDll::GetInstance();
    J2534_ULONG device = 0, channel = 0;
    if (!dll->LoadDll(argv[1]) || dll->Open("QVX_USB_J2534", &device) != 0 ||
        dll->Connect(device, PROTOCOL_DEVICE_MGMT, 0, 0, &channel) != 0)
        return 1;
    std::ifstream in(argv[2], std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* bytes = reinterpret_cast<const unsigned char*>(image.data());
    for (std::size_t at = 0; at < image.size(); at += 1024) {
        const std::size_t count = image.size() - at < 1024 ? image.size() - at : 1024;
        dll->SendFirmwareBlock(channel, static_cast<std::uint16_t>(count), bytes + at, false);
    }
    const bool ended = dll->SendTransferEnd(channel, 0, nullptr);
    dll->Close(device);
    dll->FreeDll();
    return ended ? 0 : 1;
}
