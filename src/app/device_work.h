// How the main window takes part in device and firmware work: a sink that shows the
// operation's messages in alerts and its progress in the status field, and the guard that
// blocks the device row while a transfer or a Web DL runs (the work lets the window process
// its events, so a second press must find the buttons closed).
#pragma once

#include <FL/Fl_Widget.H>

#include <string>
#include <vector>

#include "device/operation_sink.h"

class CVelkor_ESP32_GUI;

namespace app {

class CWindowSink : public COperationSink {
public:
    explicit CWindowSink(CVelkor_ESP32_GUI& window) : m_window(window) {}

    void Message(const std::string& text) override;
    void Progress(const std::string& text) override;
    // Shown on two lines, split at its first ", ".
    void Detail(const std::string& text) override;
    void Pump() override;

private:
    CVelkor_ESP32_GUI& m_window;
};

// While it lives, the device row, the exit button and the close box are blocked and
// m_bDeviceWork is set. False when work runs already: the caller must not start any.
class CDeviceWork {
public:
    explicit CDeviceWork(CVelkor_ESP32_GUI& window);
    ~CDeviceWork();
    CDeviceWork(const CDeviceWork&) = delete;
    CDeviceWork& operator=(const CDeviceWork&) = delete;

    explicit operator bool() const { return m_owner; }

private:
    CVelkor_ESP32_GUI& m_window;
    bool m_owner;
    std::vector<Fl_Widget*> m_blocked;  // the widgets this guard deactivated
    Fl_Callback* m_closeCallback = nullptr;
    void* m_closeData = nullptr;
};

// The close box's answer while device work runs.
inline constexpr char kWorkRunning[] =
    "A firmware update or Web DL is running. Please wait until it has ended.";

}  // namespace app
