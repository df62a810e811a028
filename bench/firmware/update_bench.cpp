// "&J2534 fw Update" of a 4 MiB sealed image to the simulated device, from the press to the
// end command (device check, version choice, sealed read, blocks with progress, end), beside
// the device library's minimal SendFirmwareBlock loop over the same blocks; without and with
// the simulator's link delay of 1 ms per block (full-speed USB).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_report.h"

#include "device/operation_sink.h"
#include "device/passthru_dll.h"
#include "firmware/transfer.h"
#include "support/key_text.h"
#include "support/sealed_file.h"
#include "temp_dir.h"

namespace {

constexpr std::size_t kImage = 4 << 20;
constexpr std::size_t kBlock = 1024;
constexpr std::size_t kBlocks = kImage / kBlock;
constexpr char kVersion[] = "4.0.0-2024";

// What the window's sink does, without a display: keeps the last texts.
class QuietSink : public COperationSink {
public:
    void Message(const std::string& text) override { message = text; }
    void Progress(const std::string& text) override { progress = text; }
    void Detail(const std::string& text) override { detail = text; }
    std::string message, progress, detail;
};

struct Setup {
    testutil::TempDir dir;
    std::string image;
    AppInfoMap apps;
    J2534_ULONG channel = 0, device = 0;

    Setup() : image(kImage, '\0') {
        std::filesystem::create_directories(dir / "state");
        std::filesystem::create_directories(dir / "Firmware");
        setenv("PASSTHRU_SIM_STATE", (dir / "state").c_str(), 1);
        for (std::size_t i = 0; i < kImage; ++i) image[i] = static_cast<char>(i * 131 + i / 4099);
        const std::string uuid = "0b7e3c52-3f0e-4d8a-9a43-6f1f2b7c9d10";
        testutil::WriteFile(dir / "Firmware/app.dfu", SealPayload(image, Crc64KeyText(uuid)));
        apps["{A}"] = AppInfo{kVersion, "Firmware", "", "app.dfu", "app.dfu", "", uuid, false};
        CPassThruDll* dll = CPassThruDll::GetInstance();
        if (!dll->LoadDll(SIM_LIBRARY) || dll->Open("QVX_USB_J2534", &device) != 0 ||
            dll->Connect(device, PROTOCOL_DEVICE_MGMT, 0, 0, &channel) != 0)
            std::abort();
    }
    void Delay(int ms) const {
        testutil::WriteFile(dir / "state/faults", "block_delay_ms=" + std::to_string(ms) + "\n");
    }
    // Empties the simulator's journal outside the timing, so runs do not grow it.
    void ClearJournal(benchmark::State& state) const {
        state.PauseTiming();
        truncate((dir / "state/journal").c_str(), 0);
        state.ResumeTiming();
    }
};

Setup& Sim() {
    static Setup s;
    return s;
}

// One press of "&J2534 fw Update"; with `image`, the image was opened while the version was
// chosen (as the window does), the wait for that outside the timing.
bool Press(benchmark::State& state, Setup& s, firmware::CPreparedImage* image, double& seconds) {
    if (image) {
        state.PauseTiming();
        firmware::PrepareApplication(s.apps, kVersion, s.dir.path(), *image);
        // Waits for the preparation.
        image->Take(s.dir / "Firmware/app.dfu", Crc64KeyText(s.apps.begin()->second.APP_UUID));
        state.ResumeTiming();
    }
    QuietSink sink;
    const auto t0 = bench::Clock::now();
    const bool ok =
        firmware::UpdateApplication(s.channel, s.apps, kVersion, s.dir.path(), sink, image).ok;
    seconds = std::chrono::duration<double>(bench::Clock::now() - t0).count();
    return ok;
}

// The same blocks, already opened, straight through SendFirmwareBlock, then the end.
bool MinimalLoop(Setup& s, double& seconds) {
    CPassThruDll* dll = CPassThruDll::GetInstance();
    const auto* bytes = reinterpret_cast<const unsigned char*>(s.image.data());
    const auto t0 = bench::Clock::now();
    for (std::size_t at = 0; at < kImage; at += kBlock)
        dll->SendFirmwareBlock(s.channel, kBlock, bytes + at, false);
    const bool ended = dll->SendTransferEnd(s.channel, 0, nullptr);
    seconds = std::chrono::duration<double>(bench::Clock::now() - t0).count();
    return ended;
}

// Ours (opening the image at the press, and with it prepared) and the minimal loop take
// turns, the order rotated every iteration, so a host that slows down slows them alike. Each
// of ours is a case of its own beside the same loop (and, with a link delay, the link time).
void Transfers(benchmark::State& state, const std::string& name, int delayMs) {
    Setup& s = Sim();
    s.Delay(delayMs);
    const std::string cases[2] = {name + ", opened at the press", name + ", image prepared"};
    bench::Series* ours[2];
    bench::Series* loop[2];
    bench::Series* link[2] = {nullptr, nullptr};
    for (int c = 0; c < 2; ++c) {
        ours[c] = &bench::Series::Start(cases[c] + ": ours", kImage);
        loop[c] = &bench::Series::Start(cases[c] + ": minimal SendFirmwareBlock loop", kImage);
        if (delayMs > 0) link[c] = &bench::Series::Start(cases[c] + ": link time alone", kImage);
    }
    firmware::CPreparedImage image;
    int turn = 0;
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) {
            double seconds = 0;
            bool ok = false;
            const int which = (turn + k) % 3;
            if (which < 2) {
                ok = Press(state, s, which == 1 ? &image : nullptr, seconds);
                ours[which]->Add(seconds);
            } else {
                ok = MinimalLoop(s, seconds);
                for (bench::Series* l : loop) l->Add(seconds);
            }
            if (!ok) state.SkipWithError("the device did not take the image");
            s.ClearJournal(state);
        }
        for (bench::Series* l : link)
            if (l) l->Add(kBlocks * delayMs * 1e-3);
        ++turn;
    }
    state.counters["us_per_block_ours"] = ours[0]->Percentile(0.5) * 1e6 / kBlocks;
    state.counters["us_per_block_prepared"] = ours[1]->Percentile(0.5) * 1e6 / kBlocks;
    state.counters["us_per_block_loop"] = loop[0]->Percentile(0.5) * 1e6 / kBlocks;
}

void NoLinkDelay(benchmark::State& state, const std::string& name) {
    Transfers(state, name, 0);
}
void UsbLinkDelay(benchmark::State& state, const std::string& name) {
    Transfers(state, name, 1);
}

}  // namespace

int main(int argc, char** argv) {
    bench::Register("4 MiB sealed image, no link delay", NoLinkDelay)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(12);
    bench::Register("4 MiB sealed image, 1 ms link per block", UsbLinkDelay)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    return bench::RunBenchmarks(argc, argv);
}
