// The staged executable itself, started from a copy of its program folder on the X display,
// against the reference web service of this process. It runs alone (RUN_SERIAL): the key
// presses and clicks go to whichever window has the focus.
#include <gtest/gtest.h>  // first: gtest must precede the X11 macros
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <vector>

#include "browser_peer.h"
#include "db/account.h"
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
std::string WindowOfSize(pid_t pid, const std::string& size, double seconds = 20) {
    std::string found;
    WaitFor(
        [&] {
            for (const std::string& id : VisibleWindows(pid))
                if (Shell("xdotool getwindowgeometry " + id).find("Geometry: " + size) !=
                    std::string::npos)
                    found = id;
            return !found.empty();
        },
        seconds);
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

// Clicks the input at (x, y) of the window and types `text` into it.
void TypeInto(const std::string& window, int x, int y, const std::string& text) {
    Shell("xdotool mousemove --window " + window + " " + std::to_string(x) + " " +
          std::to_string(y) + " click 1 2>/dev/null");
    Shell("xdotool type --window " + window + " '" + text + "' 2>/dev/null");
}

void Click(const std::string& window, int x, int y) {
    Shell("xdotool mousemove --window " + window + " " + std::to_string(x) + " " +
          std::to_string(y) + " click 1 2>/dev/null");
}

// QRYCODE_Log_<year>_<month>_<day>.txt with a four-digit year.
bool IsDailyLogName(const std::string& name) {
    const std::string shape = "QRYCODE_Log_####_##_##.txt";
    if (name.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(name[i]));
        if (shape[i] == '#' ? !digit : name[i] != shape[i]) return false;
    }
    return true;
}

// A copy of the staged program folder with nothing the program writes, pointed at the
// service, keeping `clsid` as its account (none when empty).
std::string ProgramFolder(const testutil::TempDir& dir, const std::string& baseUrl,
                          const std::string& clsid) {
    const std::string program = dir / "velkor tool";
    fs::copy(VELKOR_STAGE_DIR, program, fs::copy_options::recursive);
    for (const char* written : {"AppConfig.ini", "Velkor_ESP32", "QRYCODE_Log"})
        fs::remove_all(program + "/" + written);
    browserpeer::WriteProgramConfig(program, baseUrl, clsid);
    return program;
}

pid_t StartProgram(const std::string& program) {
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir("/") != 0) _exit(126);  // the program finds its folder by itself
        execl((program + "/velkor-tool").c_str(), "velkor-tool", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

void Stop(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// The technician logs in with `password` on the login window; the main window's id.
std::string LogIn(pid_t pid, const std::string& password) {
    const std::string login = WindowOfSize(pid, "430x400");
    EXPECT_FALSE(login.empty()) << "no login window";
    if (login.empty()) return std::string();
    TypeInto(login, 200, 218, password);
    Click(login, 297, 367);
    return WindowOfSize(pid, "870x610");
}

}  // namespace

// The maintenance scripts are staged with the part they share, where each looks for it.
TEST(StagedProgram, ScriptsComeWithTheirCommonPart) {
    const std::string scripts = std::string(VELKOR_STAGE_DIR) + "/Hadware_Binary";
    for (const char* file :
         {"common.sh", "Erase_Flash/updater.sh", "ESP32_S3_Velkor_Boot/updater.sh"})
        EXPECT_TRUE(fs::is_regular_file(scripts + "/" + file)) << file;
}

TEST(StagedProgram, LogsInShowsTheMainWindowOpensTheDaysLogAndIgnoresEscape) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    testutil::TempDir dir;
    browserpeer::BrowserService service(dir / "service");
    const browserpeer::Account& ann = browserpeer::AccountNamed("ann");
    const std::string program = ProgramFolder(dir, service.BaseUrl(), ann.clsid);
    fs::create_directory(program + "/QRYCODE_Log");  // an operator asks for the log file
    // The program's device discovery searches from the start: on the loopback interface only.
    testutil::WriteFile(program + "/Passthru.ini",
                        "[TCP]\nSSDPort=1900\nSSDPInterface=127.0.0.1\n");

    const pid_t pid = StartProgram(program);
    ASSERT_GT(pid, 0);
    const std::string login = WindowOfSize(pid, "430x400");
    EXPECT_FALSE(login.empty()) << "no login window";
    if (!login.empty()) {
        EXPECT_NE(Shell("xdotool getwindowname " + login).find("Vidozado Vazadu Vorev"),
                  std::string::npos);
        ExpectEscapeIgnored(pid, login);
        EXPECT_TRUE(WindowOfSize(pid, "870x610", 0.5).empty());  // not before the login
        const std::string main = LogIn(pid, ann.password);
        EXPECT_FALSE(main.empty()) << "no main window after the login";
        if (!main.empty()) {
            EXPECT_EQ(platform::ReadProfileString(program + "/AppConfig.ini", "LANG_TEXT",
                                                  "Velkor_ESP32", "", 100),
                      "eng");
            EXPECT_TRUE(fs::exists(program + "/Velkor_ESP32/eng/Velkor_ESP32.ini"));
            // The start-up opened the day's log file, empty.
            std::vector<fs::path> logs(fs::directory_iterator(program + "/QRYCODE_Log"), {});
            EXPECT_EQ(logs.size(), 1u);
            for (const fs::path& log : logs) {
                EXPECT_TRUE(IsDailyLogName(log.filename().string())) << log;
                EXPECT_EQ(fs::file_size(log), 0u);
            }
            ExpectEscapeIgnored(pid, main);
        }
    }
    Stop(pid);
}

// A fresh program folder registers: the program ends without a main window, the account is
// on the service under a user_id of the registration range, and the next start logs in
// with it.
TEST(StagedProgram, RegistrationEndsTheProgramAndTheNextStartLogsIn) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    testutil::TempDir dir;
    browserpeer::BrowserService service(dir / "service");
    const std::string program = ProgramFolder(dir, service.BaseUrl(), "");

    pid_t pid = StartProgram(program);
    ASSERT_GT(pid, 0);
    const std::string form = WindowOfSize(pid, "430x400");
    ASSERT_FALSE(form.empty()) << "no login window";
    TypeInto(form, 200, 168, "new tech");
    TypeInto(form, 200, 218, "s3cret");
    TypeInto(form, 200, 268, "tech@workshop.lan");
    TypeInto(form, 200, 318, "+49 555");
    Click(form, 297, 367);
    int status = -1;
    bool sawMain = false;
    EXPECT_TRUE(WaitFor(
        [&] {
            sawMain |= !WindowOfSize(pid, "870x610", 0).empty();
            return waitpid(pid, &status, WNOHANG) == pid;
        },
        20));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(sawMain);

    const std::string clsid = platform::ReadProfileString(
        program + "/AppConfig.ini", db::kAccountSection, db::kAccountKey, "", 300);
    ASSERT_EQ(clsid.size(), 36u) << clsid;
    const auto rows = service.Rows(
        "SELECT username, password, email, mobnumber, user_id >= 2147483648 AND user_id < "
        "4294967296 FROM redsparrow_users WHERE CLSID='" +
        clsid + "'");
    EXPECT_EQ(rows, std::vector<std::string>{"new tech|s3cret|tech@workshop.lan|+49 555|1"});

    pid = StartProgram(program);
    EXPECT_FALSE(LogIn(pid, "s3cret").empty()) << "no main window after the login";
    Stop(pid);
}
