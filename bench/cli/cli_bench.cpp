// The command-line tool as a script runs it, against the simulated device without link delay:
// `velkor info` from start to exit, beside `velkor --help` (the same start and exit around
// nothing); `velkor flash --boot` of a 4 MiB image from start to exit, beside minimal_flash,
// a process that does the same job with nothing but the device library's SendFirmwareBlock
// loop (host time per block = the run's time / 4096), and beside that loop alone in this
// process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_report.h"
#include "device/passthru_dll.h"
#include "temp_dir.h"

extern char** environ;

namespace {

constexpr std::size_t kImage = 4 << 20;
constexpr std::size_t kBlock = 1024;
constexpr std::size_t kBlocks = kImage / kBlock;

struct Setup {
    testutil::TempDir dir;
    std::string image;

    Setup() : image(kImage, '\0') {
        std::filesystem::create_directories(dir / "state");
        std::filesystem::create_directories(dir / "passthru");
        setenv("PASSTHRU_SIM_STATE", (dir / "state").c_str(), 1);
        setenv("PASSTHRU_DIR", (dir / "passthru").c_str(), 1);
        testutil::WriteFile(
            dir / "passthru/QVX_USB_J2534.json",
            std::string("{\"NAME\":\"QVX_USB_J2534\",\"FUNCTION_LIB\":\"") + SIM_LIBRARY + "\"}");
        for (std::size_t i = 0; i < kImage; ++i) image[i] = static_cast<char>(i * 131 + i / 4099);
        testutil::WriteFile(dir / "boot.bin", image);
    }
    // Empties the simulator's journal between runs, so they do not grow it.
    void ClearJournal() const { truncate((dir / "state/journal").c_str(), 0); }
};

Setup& Sim() {
    static Setup s;
    return s;
}

// Runs the staged tool with `args`, its output discarded; true when it exits 0.
bool RunTool(std::vector<std::string> args, double& seconds,
             const std::string& program = std::string(VELKOR_STAGE_DIR) + "/velkor") {
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = 0;
    const auto t0 = bench::Clock::now();
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    if (started) ::waitpid(pid, &status, 0);
    seconds = std::chrono::duration<double>(bench::Clock::now() - t0).count();
    posix_spawn_file_actions_destroy(&actions);
    return started && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The blocks straight through SendFirmwareBlock, then the end, in this process.
bool MinimalLoop(const Setup& s, double& seconds) {
    CPassThruDll* dll = CPassThruDll::GetInstance();
    J2534_ULONG device = 0, channel = 0;
    if (!dll->LoadDll(SIM_LIBRARY) || dll->Open("QVX_USB_J2534", &device) != 0 ||
        dll->Connect(device, PROTOCOL_DEVICE_MGMT, 0, 0, &channel) != 0)
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(s.image.data());
    const auto t0 = bench::Clock::now();
    for (std::size_t at = 0; at < kImage; at += kBlock)
        dll->SendFirmwareBlock(channel, kBlock, bytes + at, false);
    const bool ended = dll->SendTransferEnd(channel, 0, nullptr);
    seconds = std::chrono::duration<double>(bench::Clock::now() - t0).count();
    dll->Close(device);
    dll->FreeDll();
    return ended;
}

// info from start to exit, beside the same start and end around nothing: `velkor --help`.
void Info(benchmark::State& state, const std::string& name) {
    Sim();
    bench::Series& ours = bench::Series::Start(name + ": ours");
    bench::Series& bare = bench::Series::Start(name + ": velkor --help");
    for (auto _ : state) {
        double seconds = 0;
        if (!RunTool({"info"}, seconds)) state.SkipWithError("info failed");
        ours.Add(seconds);
        if (!RunTool({"--help"}, seconds)) state.SkipWithError("--help failed");
        bare.Add(seconds);
    }
    state.counters["ms_info_p50"] = ours.Percentile(0.5) * 1e3;
}

// The flash, the minimal process and the loop in this process take turns, so a host that
// slows down slows them alike.
void Flash(benchmark::State& state, const std::string& name) {
    Setup& s = Sim();
    bench::Series& ours = bench::Series::Start(name + ": ours", kImage);
    bench::Series& peer = bench::Series::Start(name + ": minimal_flash process", kImage);
    bench::Series& loop =
        bench::Series::Start(name + ": minimal SendFirmwareBlock loop alone", kImage);
    int turn = 0;
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) {
            const int which = (turn + k) % 3;
            double seconds = 0;
            const bool ok = which == 0 ? RunTool({"flash", "--boot", s.dir / "boot.bin"}, seconds)
                            : which == 1
                                ? RunTool({SIM_LIBRARY, s.dir / "boot.bin"}, seconds, MINIMAL_FLASH)
                                : MinimalLoop(s, seconds);
            if (!ok) state.SkipWithError("a run failed");
            (which == 0 ? ours : which == 1 ? peer : loop).Add(seconds);
            s.ClearJournal();
        }
        ++turn;
    }
    state.counters["us_per_block_ours"] = ours.Percentile(0.5) * 1e6 / kBlocks;
    state.counters["us_per_block_minimal_process"] = peer.Percentile(0.5) * 1e6 / kBlocks;
    state.counters["us_per_block_loop_alone"] = loop.Percentile(0.5) * 1e6 / kBlocks;
}

}  // namespace

int main(int argc, char** argv) {
    bench::Register("velkor info, start to exit", Info)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(30);
    bench::Register("velkor flash --boot 4 MiB, no link delay, start to exit", Flash)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(15);
    return bench::RunBenchmarks(argc, argv);
}
