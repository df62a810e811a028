// The main window's provisioning callbacks: network settings and the maintenance scripts.
#include "app/app_texts.h"
#include "app/velkor_esp32_gui.h"
#include "provision/boot_scripts.h"

// Filled by the network settings dialog.
void CVelkor_ESP32_GUI::OnWifi() {}

// "&Connect with Dev" with a finder entry while disconnected. The device finder window
// arrives with its class: create CSSDPFltk(400, 160, title, mode, "") here, keep it as the
// finder window and wait (Fl::wait) while it is shown.
void CVelkor_ESP32_GUI::OpenDeviceFinder(int mode) {
    const std::string title = app::DeviceFinderTitle();
    (void)title;
    (void)mode;
}

void CVelkor_ESP32_GUI::OnErase() {
    m_Scripts.Start(provision::MaintenanceScript::kEraseFlash, GetModuleDir());
}

void CVelkor_ESP32_GUI::OnUpdateBoot() {
    m_Scripts.Start(provision::MaintenanceScript::kBootLoader, GetModuleDir());
}
