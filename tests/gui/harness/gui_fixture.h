// Fixture of the window tests (run under an X server, e.g. Xvfb): a program folder of the
// test's own whose path holds a blank, pointed at the reference web service of the test
// program (one for all its tests, on the seeded accounts of browser_peer.h), the scripted
// dialog layer, the real main window, an event pump and PNG screenshots under
// <build>/screenshots/.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "browser_peer.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"

class CVelkor_ESP32_GUI;
class Fl_Window;

namespace testutil {

class GuiFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The program folder (the executable's folder as the program sees it).
    const std::string& ProgramDir() const { return m_programDir; }
    // Copies a folder of data/ (e.g. "images", "Hadware_Binary") into the program folder.
    void CopyData(const std::string& name);

    // The web service of this test program, started by the first test that needs it.
    static browserpeer::BrowserService& Service();
    // Points the program folder's AppConfig.ini at the service, keeping the account's CLSID
    // (none when empty). SetUp does it with no account kept.
    void WriteConfig(const std::string& clsid = std::string());

    // Builds the main window with the login values of `account` (as the start-up does after
    // that account's login; it shows itself) and lets it draw.
    CVelkor_ESP32_GUI& MakeWindow(const std::string& account = "ann");
    // The same with the server folder and configuration file given instead of the account's.
    CVelkor_ESP32_GUI& MakeWindowWithFolder(const std::string& serverFolder,
                                            const std::string& serverCfgFile = "");
    CVelkor_ESP32_GUI* Window() { return m_window.get(); }

    // Runs the FLTK event loop for about `seconds`.
    static void Pump(double seconds = 0.2);
    // Draws the window into <build>/screenshots/<name> (PNG); returns the file's path.
    static std::string SaveScreenshot(Fl_Window& window, const std::string& name);

    ScriptedDialogs m_dialogs;

private:
    CVelkor_ESP32_GUI& BuildWindow(std::uint64_t userId, const std::string& serverFolder,
                                   const std::string& serverCfgFile);

    TempDir m_tmp;
    std::string m_programDir;
    std::unique_ptr<CVelkor_ESP32_GUI> m_window;
};

}  // namespace testutil
