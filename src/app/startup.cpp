#include "app/startup.h"

#include <FL/Fl.H>

#include <cstdlib>

#include "app/app_texts.h"
#include "app/dialogs.h"
#include "app/user_info_fltk.h"
#include "app/velkor_esp32_gui.h"
#include "config/program_folder.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "provision/ssdp_discover.h"
#include "support/file_log_msg.h"

int SwallowShortcut(int event) {
    return event == FL_SHORTCUT ? 1 : 0;
}

void ConfirmExit(Fl_Widget* /*window*/, void* /*data*/) {
    if (dialogs::Ask(app::ConfirmExitQuestion())) platform::QuitAtOnce();
}

std::unique_ptr<CUserInfoFLTK> RunLoginStep(LoginValues& login) {
    const std::string title = app::LoginWindowTitle();
    auto window =
        std::make_unique<CUserInfoFLTK>(430, 400, title.c_str(), &login.userId, &login.serverFolder,
                                        &login.serverCfgFile, &login.extraText);
    Fl::add_handler(SwallowShortcut);
    window->callback(ConfirmExit);
    while (window->shown()) Fl::wait();
    return window;
}

void RunMainStep(const LoginValues& login) {
    const std::string title = app::MainWindowTitle();
    auto* window = new CVelkor_ESP32_GUI(870, 610, title.c_str(), true, "user_id", login.userId,
                                         login.serverFolder, login.serverCfgFile, login.extraText);
    window->callback(ConfirmExit);
    CSSDP_Discover* discovery = CSSDP_Discover::GetInstance();
    discovery->StartThreads();
    while (window->shown()) Fl::wait();
    delete window;
    discovery->StopThreads();  // the orderly exit ends the discovery threads too
}

void RunApplication() {
    // Every file the tool reads or writes lies in its program folder, so it is settled first.
    const config::ProgramFolder folder = config::SettleProgramFolder();
    if (folder.path.empty()) {
        dialogs::Alert(folder.error);
        std::exit(1);
    }
    platform::InitComponentRuntime();
    // The logger opens the day's file (when its folder exists) before any window or worker
    // thread can log.
    CFileLogMsg::GetInstance();
    LoginValues login;
    // The main window is built only once a login has hidden the login window.
    std::unique_ptr<CUserInfoFLTK> loginWindow = RunLoginStep(login);
    RunMainStep(login);
    loginWindow.reset();
    std::exit(0);
}
