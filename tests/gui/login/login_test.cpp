// The login window against the reference web service: the kept account found and logged in
// with its password, a registration form without one, and a service that cannot be reached
// at construction, which never turns Login into a second account.
#include "gui_fixture.h"  // first: gtest must precede the X11 macros

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Secret_Input.H>

#include "app/app_texts.h"
#include "app/startup.h"
#include "app/user_info_fltk.h"
#include "app/velkor_esp32_gui.h"

using testutil::GuiFixture;

namespace {

class Login : public GuiFixture {
protected:
    void TearDown() override {
        Service().Start();
        Fl::remove_handler(SwallowShortcut);
        m_login.reset();
        GuiFixture::TearDown();
    }
    CUserInfoFLTK& Open() {
        const std::string title = app::LoginWindowTitle();
        m_login = std::make_unique<CUserInfoFLTK>(430, 400, title.c_str(), &m_values.userId,
                                                  &m_values.serverFolder, &m_values.serverCfgFile,
                                                  &m_values.extraText);
        Pump(0.05);
        return *m_login;
    }
    std::string Accounts() { return Service().Rows("SELECT COUNT(*) FROM redsparrow_users")[0]; }

    LoginValues m_values{0, "unset", "unset", "untouched"};
    std::unique_ptr<CUserInfoFLTK> m_login;
};

TEST_F(Login, WrongPasswordIsRefusedAndTheRightOneHandsOverTheAccount) {
    CopyData("images");
    const browserpeer::Account& ann = browserpeer::AccountNamed("ann");
    WriteConfig(ann.clsid);
    CUserInfoFLTK& w = Open();
    ASSERT_TRUE(w.m_AccountFound);
    EXPECT_FALSE(w.m_LookupFailed);
    EXPECT_STREQ(w.m_UserIdInput->value(), "ann");
    EXPECT_STREQ(w.m_ActionButton->label(), "Login");
    EXPECT_EQ(w.m_EmailInput, nullptr);
    EXPECT_EQ(w.m_MobileInput, nullptr);
    EXPECT_FALSE(w.m_MessageBox->visible());
    EXPECT_EQ(w.w(), 430);
    EXPECT_EQ(w.h(), 400);
    EXPECT_TRUE(w.modal());
    ASSERT_NE(w.m_Picture, nullptr);
    EXPECT_EQ(w.m_Picture->w(), 362);
    SaveScreenshot(w, "login-window.png");

    // Case and every character count; the empty password matches only an empty one.
    for (const std::string wrong : {"PW-ANN", "pw-an", "pw-ann ", "", "pw-ben"}) {
        w.m_PasswordInput->value(wrong.c_str());
        w.m_ActionButton->do_callback();
        EXPECT_TRUE(w.shown()) << wrong;
    }
    EXPECT_EQ(m_dialogs.alerts, std::vector<std::string>(5, "Please provide valid password!"));
    EXPECT_EQ(m_values.userId, 0u);

    // Editing the User ID changes nothing: the kept account logs in.
    w.m_UserIdInput->value("ben");
    w.m_PasswordInput->value(ann.password.c_str());
    w.m_ActionButton->do_callback();
    EXPECT_FALSE(w.shown());
    EXPECT_EQ(m_values.userId, 1001u);
    EXPECT_EQ(m_values.serverFolder, ann.serverFolder);
    EXPECT_EQ(m_values.serverCfgFile, ann.serverCfgFile);
    EXPECT_EQ(m_values.extraText, "untouched");
    EXPECT_EQ(m_dialogs.alerts.size(), 5u);
}

TEST_F(Login, EscapeClosesNothingAndExitAsks) {
    WriteConfig(browserpeer::AccountNamed("ann").clsid);
    CUserInfoFLTK& w = Open();
    w.callback(ConfirmExit);
    Fl::add_handler(SwallowShortcut);
    static char escape[] = "\033";
    Fl::e_keysym = FL_Escape;
    Fl::e_text = escape;
    Fl::e_length = 1;
    Fl::handle(FL_KEYBOARD, &w);
    Pump(0.05);
    EXPECT_TRUE(w.shown());
    EXPECT_TRUE(m_dialogs.questions.empty());
    m_dialogs.answers = {false};
    w.m_ExitButton->do_callback();
    EXPECT_EQ(m_dialogs.questions, std::vector<std::string>{app::ConfirmExitQuestion()});
    EXPECT_TRUE(w.shown());
}

// No account kept: the registration form. What the record cannot hold is said, and nothing
// is stored.
TEST_F(Login, RegistrationFormAndItsRefusals) {
    CopyData("images");
    CUserInfoFLTK& w = Open();
    EXPECT_FALSE(w.m_AccountFound);
    EXPECT_FALSE(w.m_LookupFailed);
    EXPECT_STREQ(w.m_ActionButton->label(), "Register");
    ASSERT_NE(w.m_EmailInput, nullptr);
    ASSERT_NE(w.m_MobileInput, nullptr);
    EXPECT_STREQ(w.m_EmailInput->label(), "Email");
    EXPECT_STREQ(w.m_MobileInput->label(), "Mobile No:");
    EXPECT_EQ(w.m_ExitButton->parent(), &w);
    w.m_UserIdInput->value("new tech");
    w.m_EmailInput->value("tech@workshop.lan");
    SaveScreenshot(w, "login-registration.png");

    const std::string before = Accounts();
    w.m_UserIdInput->value(std::string(41, 't').c_str());
    w.m_ActionButton->do_callback();
    w.m_UserIdInput->value("tech");
    w.m_MobileInput->value(std::string(300, '5').c_str());
    w.m_ActionButton->do_callback();
    EXPECT_EQ(m_dialogs.alerts,
              (std::vector<std::string>{"The User ID may hold at most 40 characters.",
                                        "The Mobile No may hold at most 256 characters."}));
    EXPECT_TRUE(w.shown());
    EXPECT_EQ(Accounts(), before);
}

// The service down at construction: the window opens and says why; Login looks again (and
// registers nothing) until the service answers, then logs in.
TEST_F(Login, ServiceDownAtConstructionThenLoginRetries) {
    const browserpeer::Account& ben = browserpeer::AccountNamed("ben");
    WriteConfig(ben.clsid);
    const std::string before = Accounts();
    Service().Stop();
    CUserInfoFLTK& w = Open();
    EXPECT_TRUE(w.shown());
    EXPECT_TRUE(w.m_LookupFailed);
    EXPECT_FALSE(w.m_AccountFound);
    EXPECT_TRUE(w.m_MessageBox->visible());
    const std::string message = w.m_MessageBox->label();
    EXPECT_EQ(message.rfind("The service cannot be reached: ", 0), 0u) << message;
    EXPECT_NE(message.find("\nPress Login to try again."), std::string::npos) << message;
    EXPECT_STREQ(w.m_ActionButton->label(), "Login");
    EXPECT_EQ(w.m_EmailInput, nullptr);
    SaveScreenshot(w, "login-service-down.png");

    w.m_PasswordInput->value(ben.password.c_str());
    w.m_ActionButton->do_callback();
    EXPECT_TRUE(w.shown());
    EXPECT_TRUE(w.m_LookupFailed);

    Service().Start();
    w.m_ActionButton->do_callback();
    EXPECT_FALSE(w.shown());
    EXPECT_EQ(m_values.userId, 1002u);
    EXPECT_EQ(Accounts(), before);
    EXPECT_TRUE(m_dialogs.alerts.empty());
}

// A row the record cannot hold is not taken for "no account": the window says so.
TEST_F(Login, OverlongAccountValueIsShownNotDropped) {
    const std::string clsid = "0000000f-aaaa-4bbb-8ccc-00000000000f";
    Service().Exec("INSERT INTO redsparrow_users (CLSID, user_id, username, password) VALUES ('" +
                   clsid + "', 1999, '" + std::string(60, 'u') + "', 'pw')");
    WriteConfig(clsid);
    testing::internal::CaptureStderr();
    CUserInfoFLTK& w = Open();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(w.m_LookupFailed);
    EXPECT_EQ(std::string(w.m_MessageBox->label()),
              "The account's record on the service holds a value longer than this program "
              "keeps.\nPress Login to try again.");
    EXPECT_EQ(w.m_EmailInput, nullptr);
}

}  // namespace
