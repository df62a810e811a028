/*
 * Sets up the window tests: each test gets a new program folder inside its own temporary folder,
 * pointed at the one reference service shared by all tests. Windows are built from an account's
 * login values and held by the fixture until TearDown destroys them and drains the pending events.
 * Pump runs the FLTK loop for a span of wall-clock time. SaveScreenshot draws a window off-screen,
 * writes a PPM file and turns it into a PNG with the external convert command.
 */
#include "gui_fixture.h"

#include <FL/Fl.H>
#include <FL/Fl_Image_Surface.H>
#include <FL/Fl_Window.H>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/app_texts.h"
#include "app/velkor_esp32_gui.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace testutil {

void GuiFixture::SetUp() {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "window tests need an X display";
    // The blank in the folder name puts a space into every path the program builds from it.
    m_programDir = m_tmp / "program folder";
    fs::create_directory(m_programDir);
    platform::SetModuleFileNameForTesting(m_programDir + "/velkor-tool");
    // Device discovery of this program folder stays on the loopback interface.
    WriteFile(m_programDir + "/Passthru.ini", "[TCP]\nSSDPort=1900\nSSDPInterface=127.0.0.1\n");
    setenv("VELKOR_TERMINAL", "none", 1);
    WriteConfig();
    // This check runs last, so a window left open by an earlier test fails this test at its start.
    ASSERT_EQ(Fl::first_window(), nullptr) << "a window of an earlier test is still open";
}

void GuiFixture::TearDown() {
    m_window.reset();
    // The window is destroyed before the pump, so its close events are handled while the module
    // file name still points at this folder.
    Pump(0.05);
    platform::SetModuleFileNameForTesting("");
}

void GuiFixture::CopyData(const std::string& name) {
    fs::copy(fs::path(VELKOR_SOURCE_DIR) / "data" / name, fs::path(m_programDir) / name,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

browserpeer::BrowserService& GuiFixture::Service() {
    static TempDir folder;  // outlives the service: made first, destroyed last
    static browserpeer::BrowserService service(folder.path());
    return service;
}

void GuiFixture::WriteConfig(const std::string& clsid) {
    browserpeer::WriteProgramConfig(m_programDir, Service().BaseUrl(), clsid);
    platform::SetModuleFileNameForTesting(m_programDir + "/velkor-tool");
}

CVelkor_ESP32_GUI& GuiFixture::MakeWindow(const std::string& account) {
    const browserpeer::Account& a = browserpeer::AccountNamed(account);
    return BuildWindow(a.userId, a.serverFolder, a.serverCfgFile);
}

CVelkor_ESP32_GUI& GuiFixture::MakeWindowWithFolder(const std::string& serverFolder,
                                                    const std::string& serverCfgFile) {
    return BuildWindow(browserpeer::AccountNamed("ann").userId, serverFolder, serverCfgFile);
}

CVelkor_ESP32_GUI& GuiFixture::BuildWindow(std::uint64_t userId, const std::string& serverFolder,
                                           const std::string& serverCfgFile) {
    const std::string title = app::MainWindowTitle();
    // Assigning replaces and destroys any window built earlier in the same test.
    m_window = std::make_unique<CVelkor_ESP32_GUI>(870, 610, title.c_str(), true, "user_id", userId,
                                                   serverFolder, serverCfgFile, "");
    Pump();
    return *m_window;
}

void GuiFixture::Pump(double seconds) {
    auto end = std::chrono::steady_clock::now() +
               std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    // The flush comes before the loop, so pending drawing happens even for a zero span, when the
    // loop never runs.
    Fl::flush();
    while (std::chrono::steady_clock::now() < end) Fl::wait(0.01);
}

std::string GuiFixture::SaveScreenshot(Fl_Window& window, const std::string& name) {
    // Drawn off-screen, so the picture does not depend on the X screen's size.
    Fl_Image_Surface surface(window.w(), window.h());
    surface.set_current();
    surface.draw(&window);
    std::unique_ptr<Fl_RGB_Image> image(surface.image());
    Fl_Display_Device::display_device()->set_current();

    const fs::path dir = fs::path(VELKOR_BINARY_DIR) / "screenshots";
    fs::create_directories(dir);
    const fs::path ppm = dir / (name + ".ppm");
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << image->w() << " " << image->h() << "\n255\n";
        const auto* data = reinterpret_cast<const char*>(image->data()[0]);
        // When ld() is 0 the rows are packed, so a 430-pixel RGB row is 1290 bytes apart; only 3
        // bytes per pixel are written, which drops an alpha byte when depth is 4.
        const int depth = image->d(), line = image->ld() ? image->ld() : image->w() * depth;
        for (int y = 0; y < image->h(); ++y)
            for (int x = 0; x < image->w(); ++x) out.write(data + y * line + x * depth, 3);
    }
    const fs::path png = dir / name;
    // The quotes keep paths with blanks as single shell arguments.
    const std::string command = "convert '" + ppm.string() + "' '" + png.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    fs::remove(ppm);
    return png.string();
}

}  // namespace testutil
