// The staged executable itself, started from a copy of its program folder on the X display,
// against the reference web service of this process. It runs alone (RUN_SERIAL): the key
// presses go to whichever window has the focus.
#include <gtest/gtest.h>  // first: gtest must precede the X11 macros
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

#include "browser_peer.h"
#include "platform/ini.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using testutil::WaitFor;

namespace {

std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

// The visible windows of one process.
std::set<std::string> VisibleWindows(pid_t pid) {
    std::set<std::string> ids;
    std::istringstream lines(
        Shell("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
    for (std::string id; std::getline(lines, id);) ids.insert(id);
    return ids;
}

// The visible window of the process whose geometry is `size` ("870x610"), once it shows.
std::string WindowOfSize(pid_t pid, const std::string& size) {
    std::string found;
    WaitFor(
        [&] {
            for (const std::string& id : VisibleWindows(pid))
                if (Shell("xdotool getwindowgeometry " + id).find("Geometry: " + size) !=
                    std::string::npos)
                    found = id;
            return !found.empty();
        },
        20);
    return found;
}

// Escape opens no question and closes nothing.
void ExpectEscapeIgnored(pid_t pid, const std::string& window) {
    const auto before = VisibleWindows(pid);
    Shell("xdotool windowfocus " + window + " key Escape 2>/dev/null");
    usleep(700 * 1000);
    EXPECT_EQ(VisibleWindows(pid), before);
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);  // still running
}

}  // namespace

TEST(StagedProgram, LogsInAndShowsTheMainWindowIgnoringEscape) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    testutil::TempDir dir;
    browserpeer::BrowserService service(dir / "service");
    const browserpeer::Account& ann = browserpeer::AccountNamed("ann");
    const std::string program = dir / "velkor tool";
    fs::copy(VELKOR_STAGE_DIR, program, fs::copy_options::recursive);
    for (const char* written : {"AppConfig.ini", "Velkor_ESP32"})
        fs::remove_all(program + "/" + written);
    browserpeer::WriteProgramConfig(program, service.BaseUrl(), ann.clsid);

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir("/") != 0) _exit(126);  // the program finds its folder by itself
        execl((program + "/velkor-tool").c_str(), "velkor-tool", static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string login = WindowOfSize(pid, "430x400");
    EXPECT_FALSE(login.empty()) << "no login window";
    if (!login.empty()) {
        EXPECT_NE(Shell("xdotool getwindowname " + login).find("Vidozado Vazadu Vorev"),
                  std::string::npos);
        ExpectEscapeIgnored(pid, login);
        // The account's User ID is shown; the technician types the password and presses Login.
        Shell("xdotool mousemove --window " + login + " 200 218 click 1 2>/dev/null");
        Shell("xdotool type --window " + login + " '" + ann.password + "' 2>/dev/null");
        Shell("xdotool mousemove --window " + login + " 297 367 click 1 2>/dev/null");
        const std::string main = WindowOfSize(pid, "870x610");
        EXPECT_FALSE(main.empty()) << "no main window after the login";
        if (!main.empty()) {
            EXPECT_EQ(platform::ReadProfileString(program + "/AppConfig.ini", "LANG_TEXT",
                                                  "Velkor_ESP32", "", 100),
                      "eng");
            EXPECT_TRUE(fs::exists(program + "/Velkor_ESP32/eng/Velkor_ESP32.ini"));
            ExpectEscapeIgnored(pid, main);
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}
