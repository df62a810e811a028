// The login window, the first window the user sees. At construction it looks for this
// installation's account (its CLSID kept in AppConfig.ini) in the service's user table:
// with an account it asks for the password and hands the account's values to the start-up
// on a match; without one it offers a registration form that creates the account and then
// ends the program. A lookup that failed never turns Login into a registration: the window
// says why, and Login looks again.
#pragma once

#include <FL/Fl_Window.H>

#include <cstdint>
#include <map>
#include <string>

#include "config/fltf_db_util.h"
#include "db/account.h"
#include "db/user_record.h"

class Fl_Box;
class Fl_Button;
class Fl_Image;
class Fl_Input;
class Fl_Secret_Input;

class CUserInfoFLTK : public Fl_Window, public CFltfDBUtil {
public:
    // Builds the window, looks the account up, shows the window. The four pointers receive
    // the login values on a successful login (any may be null; the extra text is never
    // written).
    CUserInfoFLTK(int w, int h, const char* title, std::uint64_t* userId, std::string* serverFolder,
                  std::string* serverCfgFile, std::string* extraText);
    ~CUserInfoFLTK() override;

    // The action button: registers, or checks the password and hides the window on a match.
    void OnLogin();
    // The exit button: the exit question; "Yes" ends the process.
    void OnLoginExit();

    bool m_AccountFound = false;
    bool m_LookupFailed = false;                   // the last lookup got no usable answer
    std::map<std::string, UserRecord> m_Accounts;  // the rows found; the first one is used

    Fl_Box* m_PictureBox = nullptr;
    Fl_Image* m_Picture = nullptr;
    Fl_Input* m_UserIdInput = nullptr;
    Fl_Secret_Input* m_PasswordInput = nullptr;
    Fl_Input* m_EmailInput = nullptr;   // registration only
    Fl_Input* m_MobileInput = nullptr;  // registration only
    Fl_Button* m_ActionButton = nullptr;
    Fl_Button* m_ExitButton = nullptr;
    Fl_Box* m_MessageBox = nullptr;  // why the lookup failed
    unsigned long m_Hwnd = 0;        // native window id, once shown

private:
    void Lookup();
    void ShowRegistrationForm();
    void Register();
    void LoadPicture(const std::string& path);

    std::uint64_t* m_OutUserId;
    std::string* m_OutServerFolder;
    std::string* m_OutServerCfgFile;
    [[maybe_unused]] std::string* m_OutExtraText;  // never written: the login fills no extra text
};
