/*
 * Builds the modal login window and carries a login or a registration through to its end. The
 * constructor looks up the kept account and sets up one of three states: the user id filled in,
 * the registration fields added, or a failure message. A press on Login goes to OnLogin. That
 * method retries a failed lookup, registers when no account exists, and otherwise checks the
 * password, writes the account values through the caller's output pointers and hides the window.
 * Hiding the window is what ends RunLoginStep's event loop. A successful registration exits the
 * process.
 */
#include "app/user_info_fltk.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_JPEG_Image.H>
#include <FL/Fl_Secret_Input.H>
#include <FL/x.H>

#include <cstdlib>

#include "app/dialogs.h"
#include "app/startup.h"
#include "db/users_table.h"
#include "platform/uuid.h"
#include "platform/window.h"

namespace {

// Turns a member function into an FLTK callback, so the widget's user data must be this window
// (passed as `this` with each callback).
template <void (CUserInfoFLTK::*Method)()>
void Forward(Fl_Widget*, void* window) {
    (static_cast<CUserInfoFLTK*>(window)->*Method)();
}

std::string NewUuid() {
    return platform::NewUuidText();
}

}  // namespace

CUserInfoFLTK::CUserInfoFLTK(int w, int h, const char* title, std::uint64_t* userId,
                             std::string* serverFolder, std::string* serverCfgFile,
                             std::string* extraText)
    : Fl_Window(w, h),
      m_OutUserId(userId),
      m_OutServerFolder(serverFolder),
      m_OutServerCfgFile(serverCfgFile),
      m_OutExtraText(extraText) {
    copy_label(title);
    m_PictureBox = new Fl_Box(FL_BORDER_BOX, 25, 10, 362, 120, nullptr);
    m_UserIdInput = new Fl_Input(80, 150, 315, 36, "User ID:");
    m_PasswordInput = new Fl_Secret_Input(80, 200, 315, 36, "Password");
    m_ActionButton = new Fl_Button(260, 350, 75, 35, "Login");
    m_ActionButton->callback(Forward<&CUserInfoFLTK::OnLogin>, this);
    m_MessageBox = new Fl_Box(25, 245, 390, 95);
    m_MessageBox->align(FL_ALIGN_INSIDE | FL_ALIGN_WRAP | FL_ALIGN_LEFT | FL_ALIGN_TOP);
    m_MessageBox->labelcolor(FL_RED);
    m_MessageBox->hide();
    // Runs while the window is still the current group, so widgets that ShowRegistrationForm adds
    // become its children.
    Lookup();
    m_ExitButton = new Fl_Button(340, 350, 75, 35, "Exit");
    m_ExitButton->callback(Forward<&CUserInfoFLTK::OnLoginExit>, this);
    LoadPicture(GetModuleDir() + "//images//login.jpg");
    end();
    resizable(this);
    set_modal();
    show();
    // fl_xid has a handle only after show(), which is why this comes last.
    m_Hwnd = fl_xid(this);
    platform::KeepFromMaximising(fl_display, m_Hwnd, this->w(), this->h());
}

CUserInfoFLTK::~CUserInfoFLTK() {
    // The box holds only a pointer to the image, which this window owns and deletes next.
    if (m_PictureBox) m_PictureBox->image(nullptr);
    delete m_Picture;
}

// Looks for the kept account and sets the window up for what was found.
void CUserInfoFLTK::Lookup() {
    const db::AccountLookup lookup =
        CUsersTable::GetInstance()->LookupAccount(db::KeptAccountId(*this));
    m_LookupFailed = lookup.state == db::AccountState::kFailed;
    if (m_LookupFailed) {
        m_MessageBox->copy_label((lookup.reason + "\nPress Login to try again.").c_str());
        m_MessageBox->show();
        return;
    }
    m_MessageBox->hide();
    if (lookup.state == db::AccountState::kFound) {
        m_AccountFound = true;
        m_Accounts.clear();
        // The map holds this single account, which OnLogin reads through begin().
        m_Accounts[" 00000001 "] = lookup.user;
        m_UserIdInput->value(db::UserText(lookup.user.username).c_str());
    } else {
        ShowRegistrationForm();
    }
}

void CUserInfoFLTK::ShowRegistrationForm() {
    m_AccountFound = false;
    // The fields are made once; a repeated call only clears m_AccountFound.
    if (m_EmailInput) return;
    // Saving and restoring the current group lets this run both during construction and later from
    // OnLogin without changing which group new widgets join.
    Fl_Group* building = Fl_Group::current();  // this window while it is being built
    begin();
    m_EmailInput = new Fl_Input(80, 250, 315, 36, "Email");
    m_MobileInput = new Fl_Input(80, 300, 315, 36, "Mobile No:");
    Fl_Group::current(building);
    m_ActionButton->label("Register");
    redraw();
}

void CUserInfoFLTK::OnLogin() {
    if (m_LookupFailed) {
        Lookup();
        // Returns whether the lookup failed again or led to the registration form.
        if (!m_AccountFound) return;  // still failing, or now the registration form
    }
    if (!m_AccountFound) {
        Register();
        return;
    }
    const UserRecord& user = m_Accounts.begin()->second;
    if (!db::PasswordMatches(user, m_PasswordInput->value())) {
        dialogs::Alert("Please provide valid password!");
        return;
    }
    // A null output pointer is skipped, so callers may leave out values they do not need.
    if (m_OutUserId) *m_OutUserId = user.user_id;
    if (m_OutServerFolder) *m_OutServerFolder = user.user_server_folder;
    if (m_OutServerCfgFile) *m_OutServerCfgFile = db::UserText(user.server_cfg_file);
    hide();
}

// A registered account ends the program: the next start logs in with it.
void CUserInfoFLTK::Register() {
    // Email and mobile are empty when the registration fields were never made.
    db::NewAccount account{m_UserIdInput->value(), m_PasswordInput->value(),
                           m_EmailInput ? m_EmailInput->value() : "",
                           m_MobileInput ? m_MobileInput->value() : ""};
    std::string message;
    if (!CUsersTable::GetInstance()->RegisterAccount(*this, account, NewUuid, message)) {
        dialogs::Alert(message);
        return;
    }
    // Ends the process without hiding the window, so RunLoginStep never returns to its caller.
    std::exit(0);
}

void CUserInfoFLTK::OnLoginExit() {
    ConfirmExit(this, nullptr);
}

void CUserInfoFLTK::LoadPicture(const std::string& path) {
    Fl_JPEG_Image picture(path.c_str());
    // A missing or unreadable file leaves the box blank; otherwise the copy is scaled to the box
    // size and deleted in the destructor.
    if (picture.w() <= 0 || picture.h() <= 0) return;
    m_Picture = picture.copy(m_PictureBox->w(), m_PictureBox->h());
    m_PictureBox->image(m_Picture);
}
