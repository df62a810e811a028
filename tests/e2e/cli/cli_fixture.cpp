/*
 * Runs the staged tool as a child process for each test. SetUp does the simulated-device setup
 * first and then links or copies the executable into the test's program folder. Run spawns it
 * there with the test's environment plus any extras, stdin from /dev/null, and stdout and stderr
 * going to files that each run truncates, then returns the exit code and both outputs. The other
 * helpers read the simulator's journal and state folder.
 */
#include "cli_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr auto kRunLimit = std::chrono::seconds(120);

// The staged executable in `program`: a hard link where the file system allows, else a copy.
void StageProgram(const std::string& program) {
    fs::create_directories(program);
    const fs::path staged = fs::path(VELKOR_STAGE_DIR) / "velkor";
    std::error_code ec;
    // A hard link fails across file systems; the error is then dropped and the file copied, and
    // copy_file throws if that fails too.
    fs::create_hard_link(staged, fs::path(program) / "velkor", ec);
    if (ec) fs::copy_file(staged, fs::path(program) / "velkor");
}

// Polls every 5 ms so the limit can be checked. A child killed at the limit is reaped before -1 is
// returned, and a child ended by a signal also gives -1.
int Wait(pid_t pid) {
    const auto end = std::chrono::steady_clock::now() + kRunLimit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

void CliTest::SetUp() {
    SimTest::SetUp();
    StageProgram(program);
}

CliRun CliTest::Run(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<std::string> words{program + "/velkor"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) vars.emplace_back(*e);
    vars.insert(vars.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);

    const std::string out = folder / "stdout", err = folder / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Neither stdin nor stdout is a terminal, so the tool prints plain progress lines and gets no
    // answer to its confirmation questions.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    CliRun run;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << "cannot start " << argv[0];
    if (spawned != 0) return run;
    run.code = Wait(pid);
    run.out = testutil::ReadFile(out);
    run.err = testutil::ReadFile(err);
    return run;
}

void CliTest::RegisterDevice(const std::string& name, const std::string& library) {
    Register(name, "{\"NAME\":\"" + name + "\",\"VENDOR\":\"test\",\"FUNCTION_LIB\":\"" + library +
                       "\",\"CONFIG_APP\":\"\"}");
}

std::vector<json::jobject> CliTest::Commands(const std::string& command) const {
    std::vector<json::jobject> out;
    for (auto& o : Ioctls())
        if (Text(o, "command") == command) out.push_back(o);
    return out;
}

std::string CliTest::ReceivedImage() const {
    const std::string path = StateDir() + "/image.bin";
    return fs::exists(path) ? testutil::ReadFile(path) : std::string();
}

std::string TestBytes(std::size_t size, int seed) {
    std::string s(size, '\0');
    // Byte i is i*131 + seed + i/1021, cut to char. Because i*131 repeats every 256 bytes, the
    // i/1021 term is what makes 1024-byte blocks differ. With seed 5, byte 1 is 136 and byte 1021
    // is 125.
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(i * 131 + seed + i / 1021);
    return s;
}
