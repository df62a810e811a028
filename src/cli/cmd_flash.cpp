// velkor flash: the sealed image of a version, or a plain boot image, to one device or
// several in a row.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/console_sink.h"
#include "cli/device_session.h"
#include "firmware/manifest.h"
#include "firmware/prepared_image.h"
#include "firmware/transfer.h"
#include "firmware/version_choice.h"
#include "support/boost_file_utils.h"

namespace cli {
namespace {

// What is sent, the same for every device of the batch.
struct FlashJob {
    // An empty version means a boot image is sent; RunFlash ensures that exactly one of version
    // and bootPath is set.
    std::string version;  // empty: a boot image
    std::string bootPath;
    std::string programDir;
    AppInfoMap apps;
    // Filled by PrepareApplication in LoadVersion and handed to each UpdateApplication by pointer.
    firmware::CPreparedImage prepared;  // the sealed image, opened once for the batch
};

// The kept manifest's entries and the image of `version`, checked before any device is
// touched; false with the reason.
bool LoadVersion(FlashJob& job, std::string& reason) {
    // The manifest must already be in the program folder; this command downloads nothing.
    const std::string manifest = firmware::ManifestPath(job.programDir);
    if (!CBoostFileUtils::GetInstance()->Exists(manifest)) {
        reason = "no manifest " + manifest + " (run velkor fetch first)";
        return false;
    }
    const firmware::ManifestPlan plan =
        firmware::ReadManifest(manifest, "", job.programDir, job.apps);
    if (!plan.ok) {
        reason = "the manifest cannot be read: " + plan.reason;
        return false;
    }
    std::string path, key;
    bool flag = false;
    // Only the path this yields is checked here.
    firmware::SelectFirmwareEntry(job.apps, job.programDir, job.version, path, key, flag);
    // An empty path means the manifest has no entry for the version; a path with no file means the
    // entry exists but its image is not on disk.
    if (path.empty() || !CBoostFileUtils::GetInstance()->Exists(path)) {
        reason = std::string(firmware::kFileNotFound) + " No image of version \"" + job.version +
                 "\" (the manifest lists " + std::to_string(plan.versions.size()) +
                 " versions; see velkor fetch)";
        return false;
    }
    firmware::PrepareApplication(job.apps, job.version, job.programDir, job.prepared);
    return true;
}

// One device: connect, send, disconnect.
device::Outcome FlashOne(FlashJob& job, const std::string& name, COperationSink& sink) {
    // The session lives only for this one device.
    CDeviceSession session;
    const device::Outcome connected = session.Connect(name, sink);
    if (!connected) return connected;
    // A version goes through UpdateApplication. A boot image first needs the device to answer
    // ReadyForBootUpdate, then goes through UpdateBoot.
    if (!job.version.empty())
        return firmware::UpdateApplication(session.Channel(), job.apps, job.version, job.programDir,
                                           sink, &job.prepared);
    if (!firmware::ReadyForBootUpdate(session.Channel(), sink))
        return device::Outcome::Failed("the device does not answer");
    return firmware::UpdateBoot(session.Channel(), job.bootPath, sink);
}

}  // namespace

int RunFlash(const Args& args) {
    if (!args.words.empty()) return UsageError("flash", "unexpected " + args.words.front());
    // Has returning equal values means both options or neither were given, and either case is a
    // usage error.
    if (args.Has("version") == args.Has("boot"))
        return UsageError("flash", "give either --version or --boot");
    if (args.Has("all") && args.Has("device"))
        return UsageError("flash", "give either --device or --all");
    FlashJob job;
    job.programDir = ProgramDir();
    job.version = args.Value("version");
    job.bootPath = args.Value("boot");
    // "--version=" parses with an empty value and is rejected here.
    if (args.Has("version") && job.version.empty())
        return UsageError("flash", "--version needs a version text");
    if (args.Has("boot") && job.bootPath.empty()) return UsageError("flash", "--boot needs a file");
    std::string reason;
    // The manifest, the image and the boot file are all checked before any device is connected.
    if (!job.version.empty() && !LoadVersion(job, reason)) return Fail("flash", reason);
    if (!job.bootPath.empty() && !CBoostFileUtils::GetInstance()->Exists(job.bootPath))
        return Fail("flash", "no boot image " + job.bootPath);

    // --all takes the registered interfaces. Otherwise each --device is used in the order given,
    // and a name repeated on the command line is flashed again.
    std::vector<std::string> devices = args.Has("all") ? RegisteredDevices() : args.All("device");
    if (devices.empty() && args.Has("all"))
        return Fail("flash", "no J2534 interface is registered");
    // With neither --all nor --device, one device is flashed: kDefaultDevice.
    if (devices.empty()) devices.push_back(kDefaultDevice);
    const bool batch = devices.size() > 1;
    std::size_t failed = 0;
    std::string lastReason;
    for (const std::string& name : devices) {
        // In a batch each device's output lines start with "name: " so they can be told apart; a
        // single device gets no prefix.
        CConsoleSink sink(stdout, OutputIsTerminal(), batch ? name + ": " : "");
        const device::Outcome done = FlashOne(job, name, sink);
        if (!done) {
            // A batch goes on after a failure, and only the last failure's reason is kept.
            ++failed;
            lastReason = name + ": " + done.reason;
        }
        if (batch) sink.Message(done ? "done" : "failed: " + done.reason);
    }
    if (failed == 0) return kExitDone;
    if (!batch) return Fail("flash", lastReason);
    // With 3 devices of which 1 fails, this reports "1 of 3 devices failed (last: ...)" and exits
    // with kExitFailed.
    return Fail("flash", std::to_string(failed) + " of " + std::to_string(devices.size()) +
                             " devices failed (last: " + lastReason + ")");
}

}  // namespace cli
