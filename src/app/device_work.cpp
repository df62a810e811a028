/*
 * Shows device and firmware work in the main window and keeps a second run from starting. The sink
 * sends messages to alerts, progress to the status field and details to a two-line label, and Pump
 * handles pending events mid-operation. CDeviceWork sets m_bDeviceWork, deactivates the active
 * widgets of the device row and the exit button, and swaps the close callback for a refusal. Its
 * destructor undoes exactly that. A guard built while the flag is already set owns nothing and
 * restores nothing.
 */
#include "app/device_work.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Input_Choice.H>

#include "app/dialogs.h"
#include "app/velkor_esp32_gui.h"

namespace app {
namespace {

// Stands in for the close-box callback while work runs, so closing the window shows an alert
// instead of the exit question.
void RefuseClose(Fl_Widget*, void*) {
    dialogs::Alert(kWorkRunning);
}

}  // namespace

void CWindowSink::Message(const std::string& text) {
    dialogs::Alert(text);
}

void CWindowSink::Progress(const std::string& text) {
    m_window.m_StatusField->value(text.c_str());
    // Without this the field scrolls to the end of a long text and its start is hidden.
    m_window.m_StatusField->position(0);  // the start of the text in sight, not its end
}

void CWindowSink::Detail(const std::string& text) {
    // Only the first ", " splits the text, so "Writing, block 3, of 9" becomes "Writing" and
    // "block 3, of 9"; a text without one is shown unchanged.
    const std::size_t split = text.find(", ");
    const std::string lines =
        split == std::string::npos ? text : text.substr(0, split) + '\n' + text.substr(split + 2);
    // copy_label keeps its own copy, which is needed because `lines` is gone once this returns.
    m_window.m_StatusDetail->copy_label(lines.c_str());
    m_window.m_StatusDetail->redraw_label();
}

void CWindowSink::Pump() {
    // Fl::check runs pending events without waiting, so button presses arrive during work; that is
    // why the guard closes them first.
    Fl::check();
}

CDeviceWork::CDeviceWork(CVelkor_ESP32_GUI& window)
    : m_window(window), m_owner(!window.m_bDeviceWork) {
    if (!m_owner) return;
    window.m_bDeviceWork = true;
    for (Fl_Widget* w : std::initializer_list<Fl_Widget*>{
             window.m_ConnectButton, window.m_HwInfoButton, window.m_FirmwareButton,
             window.m_BootFwButton, window.m_WebDlButton, window.m_WifiButton,
             window.m_UpdateBootButton, window.m_EraseButton, window.m_DeviceChoice,
             window.m_VersionChoice, window.m_ExitButton}) {
        // Already inactive widgets are left out of m_blocked, so the destructor does not wake
        // widgets that were off before the work.
        if (!w->active()) continue;
        w->deactivate();
        m_blocked.push_back(w);
    }
    // The old callback and its data are saved so the destructor can put them back together.
    m_closeCallback = window.callback();
    m_closeData = window.user_data();
    window.callback(RefuseClose);
}

CDeviceWork::~CDeviceWork() {
    if (!m_owner) return;
    for (Fl_Widget* w : m_blocked) w->activate();
    m_window.callback(m_closeCallback, m_closeData);
    m_window.m_bDeviceWork = false;
}

}  // namespace app
