// The main window: the database browser (grid, record editor, find, sort and paging) and
// the device row (device choice, connect, firmware, boot-loader, network and download).
// It owns its widgets and the state the subsystems work on; every callback is a few lines
// that hand that state to the subsystem's own code.
#pragma once

#include <FL/Fl_Window.H>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/script_watch.h"
#include "app/ssdp_fltk.h"
#include "browser/browser_state.h"
#include "config/fltf_db_util.h"
#include "config/gui_text.h"
#include "device/passthru_dll.h"
#include "firmware/app_info.h"

class Fl_Box;
class Fl_Button;
class Fl_Choice;
class Fl_Image;
class Fl_Input;
class Fl_Input_Choice;
class CBrowserTable;
class CCurl_Util;
namespace firmware {
class CPreparedImage;
}
class CVelkor_ESP32TabView;
class CWidgetScroll;

class CVelkor_ESP32_GUI : public Fl_Window, public CFltfDBUtil {
public:
    // Builds every control, shows the window and keeps it from being maximised.
    CVelkor_ESP32_GUI(int w, int h, const char* title, bool ownerNumeric, const char* ownerColumn,
                      std::uint64_t userId, const std::string& serverFolder,
                      const std::string& serverCfgFile, const std::string& extraText);
    ~CVelkor_ESP32_GUI() override;

    // Shows the JPEG file scaled to the picture area; false when it does not load, and then
    // the picture shown so far stays.
    bool LoadPicture(const std::string& path);

    // Button callbacks (the window is their user data).
    void OnExit();
    void OnDbOpen();
    void OnErase();
    void OnUpdateBoot();
    void OnUpImage();
    void OnConnect();
    void OnHWInfo();
    void OnFirmwareUpdate();
    void OnBootFirmwareUpdate();
    void OnWebDL();
    void OnVersionChoice();
    void OnWifi();
    void OnAddNew();
    void OnDone();
    void OnCancel();
    void OnFind();
    void OnSort();
    void OnFirst();
    void OnPrev();
    void OnNext();
    void OnLast();
    void OnPageSize();

    // Device provisioning (velkor_esp32_gui_provision.cpp): opens the device finder in `mode`
    // (CSSDPFltk::kSerialMode or kWifiMode) and waits until it is closed; what it handed back
    // is in m_FinderSelection.
    void OpenDeviceFinder(std::uint32_t mode);
    std::unique_ptr<CSSDPFltk> m_pFinder;  // the finder opened last
    std::string m_FinderSelection;

    // Looks up the J2534 registration named exactly `name` (refreshing m_PassThruList); true
    // with `path` set to its library file.
    bool FindFunctionLibrary(const std::string& name, std::string& path);

    // Device connection, firmware and Web DL (velkor_esp32_gui_device.cpp).
    // Loads the library at `path` and opens the device under `name` into m_DeviceId.
    bool OpenDevice(const std::string& path, const std::string& name);
    // Closes the device, releases the library, clears m_bConnected; always true.
    bool CloseDevice();
    // Reads and shows the hardware information; false only without a channel.
    bool ReadHWInfo();
    // 0 Internet, 1 none, 2 local network only, 3 the check failed.
    int CheckInternet();
    // Reads the manifest at `path` into m_AppMap and `chooser` (when given) and, when
    // `download` is set and Web DL has its client, fetches the files it lists. False when the
    // manifest or a file failed; *alert then says what (the text of Web DL's last alert).
    bool ProcessAppConfig(const std::string& path, const std::string& keySource, bool download,
                          Fl_Input_Choice* chooser, std::string* alert = nullptr);

    // Seam to the browser (velkor_esp32_gui_browser.cpp): creates the table object and fills
    // the browser when there is none (start-up, database open, a device connection).
    void OpenBrowserTable();

    // The logged-in user and what the login handed over.
    std::uint64_t m_UserId;
    std::string m_ServerFolder;
    std::string m_ServerCfgFile;
    std::string m_ExtraText;
    std::string m_OwnerColumn;
    bool m_OwnerNumeric;
    std::string m_LangFile;  // the GUI text file

    // Device connection.
    std::string m_DeviceMac;
    std::uint32_t m_DeviceId = 0;
    std::uint32_t m_ChannelId = 0;
    bool m_bConnected = false;
    std::set<PassThruInfo> m_PassThruList;  // registrations found by the last lookup

    // Firmware and Web DL.
    AppInfoMap m_AppMap;                       // the manifest's entries by CLSID
    std::unique_ptr<CCurl_Util> m_Downloader;  // Web DL's client, made by the first Web DL
    // The image of the version in "Ver:", opened while the technician gets to the update.
    std::unique_ptr<firmware::CPreparedImage> m_PreparedImage;
    bool m_bDeviceWork = false;  // a transfer or Web DL runs: the device row is blocked

    // The maintenance scripts started without a terminal window, until their end is told.
    app::ScriptWatch m_Scripts;

    // Database browser: the table object (from opening until the Exit button), the state
    // of find, sort and paging, and the record editor's mode (0 none, 1 adding).
    CBrowserTable* m_pDb = nullptr;
    browser::BrowserState m_Browser;
    int m_EditorMode = 0;
    Fl_Color m_TableColor = 55;
    std::string m_BrowserStatus;  // what the browser last put into the status field

    // Database browser operations (velkor_esp32_gui_browser.cpp).
    void InitDBToGUI();
    void RefreshTable();
    void BuildPageMenu();
    void LoadRecord(const std::string& recordId);
    bool SaveRecord(int mode);

    // Widgets.
    Fl_Button *m_ExitButton, *m_AddNewButton, *m_DoneButton, *m_CancelButton, *m_DbOpenButton;
    CVelkor_ESP32TabView* m_TabView;
    CWidgetScroll* m_Editor;
    Fl_Choice *m_FilterFieldChoice, *m_ComparisonChoice, *m_SortFieldChoice, *m_SortOrderChoice;
    Fl_Choice* m_PageSizeChoice;
    Fl_Input* m_CompareValue;
    Fl_Button *m_SortButton, *m_FindButton, *m_FirstButton, *m_LastButton, *m_NextButton,
        *m_PrevButton, *m_UpImageButton;
    Fl_Box* m_PictureBox;
    Fl_Image* m_Picture = nullptr;
    Fl_Input_Choice *m_DeviceChoice, *m_VersionChoice;
    Fl_Button *m_ConnectButton, *m_WebDlButton, *m_FirmwareButton, *m_HwInfoButton,
        *m_UpdateBootButton, *m_EraseButton, *m_BootFwButton, *m_WifiButton;
    Fl_Input* m_StatusField;
    Fl_Box* m_StatusDetail;    // under the status: rate and time left, the file being fetched
    unsigned long m_Hwnd = 0;  // native window id, once shown

private:
    void BuildBrowserControls();
    void BuildDeviceRow();
    Fl_Button* PictureButton(int x, int y, const char* file, const gui_text::Text& tip,
                             Fl_Callback* callback);
    Fl_Choice* LabelledChoice(int x, int y, int w, int h, const gui_text::Text& label);
    std::string Text(const gui_text::Text& text) const;
    std::string ImagePath(const char* file) const;
    void ReleaseTable();
    // Browser helpers (velkor_esp32_gui_browser.cpp).
    void BuildEditorAndChoices();
    void ShowBrowserStatus(const std::string& reason);
    bool ShowPageAt(int offset);
    void LoadFirstMatch();
    void SyncFilterChoice();
    void ShowAddNew(bool adding);

    std::vector<std::unique_ptr<Fl_Image>> m_ButtonImages;  // the buttons show, not own, them
};
