// The main window's device callbacks: link, hardware information, firmware and Web DL. The
// work is the device and firmware libraries'; these hand them the window's state.
#include <FL/Fl_Button.H>
#include <FL/Fl_Input_Choice.H>

#include "app/app_texts.h"
#include "app/device_work.h"
#include "app/dialogs.h"
#include "app/menu_text.h"
#include "app/velkor_esp32_gui.h"
#include "config/fltf_db_util.h"
#include "device/connection.h"
#include "device/function_library.h"
#include "firmware/manifest.h"
#include "firmware/transfer.h"
#include "firmware/web_dl.h"
#include "net/curl_util.h"
#include "platform/connectivity.h"

namespace {

// FLTK draws the letter after "&" underlined and uses it as the shortcut; OnConnect switches the
// button between this label and kDisconnectLabel.
constexpr const char* kConnectLabel = "&Connect with Dev";
constexpr const char* kDisconnectLabel = "Disconnect";

}  // namespace

void CVelkor_ESP32_GUI::OnConnect() {
    // While a device job is running (m_bDeviceWork), a click changes nothing: not the link, the
    // button or the boot firmware button.
    if (m_bDeviceWork) return;
    const std::string name = m_DeviceChoice->value();
    // The boot firmware button follows the chosen device name on every click, including a click
    // that disconnects.
    if (device::HidesBootFirmware(name))
        m_BootFwButton->hide();
    else
        m_BootFwButton->show();
    // While connected, the button works as Disconnect. It closes the link and restores the Connect
    // label, and hardware information is not read.
    if (m_bConnected) {
        CloseDevice();
        m_ConnectButton->label(kConnectLabel);
        return;
    }
    // A device name with a nonzero finder mode opens the device finder instead of connecting, and
    // the button keeps its Connect label.
    if (const int mode = device::FinderMode(name)) return OpenDeviceFinder(mode);
    app::CWindowSink sink(*this);
    device::LinkState link{m_DeviceId, m_ChannelId, m_bConnected, m_DeviceMac};
    // ConnectDevice receives the window's device id, channel, connected flag and MAC through link.
    // When it fails, the label stays, no browser is opened and no hardware information is read.
    if (!device::ConnectDevice(name, m_ServerCfgFile, m_PassThruList, link, sink)) return;
    // The connection check only decides between an alert and opening the browser table. The
    // browser opens only with internet access and when no table object exists yet. Either way the
    // label changes and hardware information is read.
    if (CheckInternet() != platform::kInternet)
        dialogs::Alert(app::kNoInternet);
    else if (!m_pDb)
        OpenBrowserTable();
    m_ConnectButton->label(kDisconnectLabel);
    ReadHWInfo();
}

void CVelkor_ESP32_GUI::OnHWInfo() {
    if (m_bDeviceWork) return;
    // A failed read is reported as "connect with the device", whatever made it fail.
    if (!ReadHWInfo()) dialogs::Alert(device::kConnectWithDevice);
}

void CVelkor_ESP32_GUI::OnFirmwareUpdate() {
    app::CDeviceWork work(*this);
    // When the work guard tests false, the handler returns before touching the device.
    if (!work) return;
    app::CWindowSink sink(*this);
    // The image prepared by OnVersionChoice for the chosen version is handed over as a raw pointer
    // owned by m_PreparedImage.
    firmware::UpdateApplication(m_ChannelId, m_AppMap, m_VersionChoice->value(), GetModuleDir(),
                                sink, m_PreparedImage.get());
}

void CVelkor_ESP32_GUI::OnVersionChoice() {
    // Dereferences m_PreparedImage, so it must be set before any version is chosen.
    // ProcessAppConfig calls this after refilling the version list.
    firmware::PrepareApplication(m_AppMap, m_VersionChoice->value(), GetModuleDir(),
                                 *m_PreparedImage);
}

void CVelkor_ESP32_GUI::OnBootFirmwareUpdate() {
    app::CDeviceWork work(*this);
    if (!work) return;
    app::CWindowSink sink(*this);
    // The file dialog opens only after the device reports it is ready for a boot update.
    if (!firmware::ReadyForBootUpdate(m_ChannelId, sink)) return;
    const std::string path = dialogs::ChooseFile("Open", "Text\t*.bin\n", HomePath("log.txt"));
    firmware::UpdateBoot(m_ChannelId, path, sink);
}

void CVelkor_ESP32_GUI::OnWebDL() {
    app::CDeviceWork work(*this);
    if (!work) return;
    // The downloader is made on the first Web DL and kept. ProcessAppConfig downloads files only
    // when it exists.
    if (!m_Downloader) m_Downloader = std::make_unique<CCurl_Util>();
    const std::string manifest = firmware::ManifestPath(GetModuleDir());
    const device::Outcome fetched =
        firmware::FetchManifest(*m_Downloader, m_ServerFolder, manifest);
    // When the manifest cannot be fetched, the user sees the reason and the version list keeps its
    // entries.
    if (!fetched) return dialogs::Alert(firmware::WebDlFailure(fetched.reason));
    std::string alert;
    // Passing true makes ProcessAppConfig download the manifest's files, and the alert then
    // reports either completion or the failure reason.
    ProcessAppConfig(manifest, m_ExtraText, true, m_VersionChoice, &alert);
    dialogs::Alert(alert);
}

bool CVelkor_ESP32_GUI::ProcessAppConfig(const std::string& path, const std::string& keySource,
                                         bool download, Fl_Input_Choice* chooser,
                                         std::string* alert) {
    firmware::ManifestPlan plan = firmware::ReadManifest(path, keySource, GetModuleDir(), m_AppMap);
    // The chooser is refilled only when the manifest could be opened. FLTK's menu size counts the
    // end marker, so a size above 1 means at least one version, and the first becomes the value.
    if (chooser && plan.opened) {
        chooser->clear();
        app::AddMenuTexts(*chooser, plan.versions);
        if (chooser->menubutton()->size() > 1) chooser->value(0);
        // Refilling the version list prepares the image of the newly shown version at once.
        if (chooser == m_VersionChoice) OnVersionChoice();
    }
    // A plan that failed skips the download, and its reason becomes the alert.
    device::Outcome done = plan.ok ? device::Outcome::Done() : device::Outcome::Failed(plan.reason);
    if (done && download && m_Downloader) {
        app::CWindowSink sink(*this);
        // The plan's download list is moved out, so plan.downloads is not used afterwards.
        done = firmware::DownloadFiles(*m_Downloader, std::move(plan.downloads), sink);
    }
    // The alert text is set on success and on failure. The return value is false for a failed
    // manifest and for a failed download.
    if (alert) *alert = done ? firmware::kWebDlDone : firmware::WebDlFailure(done.reason);
    return done.ok;
}

bool CVelkor_ESP32_GUI::FindFunctionLibrary(const std::string& name, std::string& path) {
    return device::FindFunctionLibrary(name, path, m_PassThruList);
}

bool CVelkor_ESP32_GUI::OpenDevice(const std::string& path, const std::string& name) {
    app::CWindowSink sink(*this);
    return device::OpenDevice(path, name, {m_DeviceId, m_ChannelId, m_bConnected, m_DeviceMac},
                              sink);
}

bool CVelkor_ESP32_GUI::CloseDevice() {
    // Always reports true; device::CloseDevice's outcome is not checked.
    device::CloseDevice({m_DeviceId, m_ChannelId, m_bConnected, m_DeviceMac});
    return true;
}

bool CVelkor_ESP32_GUI::ReadHWInfo() {
    app::CWindowSink sink(*this);
    return device::ShowHwInfo(m_ChannelId, m_DeviceMac, sink);
}

int CVelkor_ESP32_GUI::CheckInternet() {
    return platform::CheckConnectivity();
}
