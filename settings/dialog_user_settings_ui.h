// The modal dialog that edits the user settings. It reads the settings file when it is
// created and writes it on every Save; the main window reloads the file after it closes.
#pragma once

#include <wx/dialog.h>

class wxStaticText;
class wxCheckBox;
class wxTextCtrl;
class wxButton;
class wxChoice;

#define SYMBOL_DIALOG_USER_SETTINGS_STYLE \
    (wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxCLOSE_BOX)
#define SYMBOL_DIALOG_USER_SETTINGS_TITLE _("Qualtern CHRONEX Discovery - User Settings")
#define SYMBOL_DIALOG_USER_SETTINGS_IDNAME ID_DIALOG_USER_SETTINGS
#define SYMBOL_DIALOG_USER_SETTINGS_SIZE wxSize(400, 300)
#define SYMBOL_DIALOG_USER_SETTINGS_POSITION wxDefaultPosition

enum {
    ID_SETTINGS_BROWSER_PATH = 10000,
    ID_SETTINGS_BROWSER_BROWSE = 10001,
    ID_SETTINGS_SERVICES_TIMEOUT = 10002,
    ID_DIALOG_USER_SETTINGS = 10003,
    ID_SETTINGS_PROTOCOLS_TIMEOUT = 10005,
    ID_SETTINGS_SSH_PATH = 10007,
    ID_SETTINGS_SSH_BROWSE = 10008,
    ID_SETTINGS_SSH_USER = 10011,
    ID_SETTINGS_USE_DEFAULTS = 10012,
    ID_SETTINGS_DOUBLE_CLICK = 12000,
    ID_SETTINGS_INITIAL_SEARCH = 12006,
    ID_SETTINGS_AUTO_SEARCH = 12007,
};

class dialog_user_settings : public wxDialog {
    wxDECLARE_DYNAMIC_CLASS(dialog_user_settings);
    wxDECLARE_EVENT_TABLE();

public:
    dialog_user_settings();
    dialog_user_settings(wxWindow* parent, wxWindowID id = SYMBOL_DIALOG_USER_SETTINGS_IDNAME,
                         const wxString& caption = SYMBOL_DIALOG_USER_SETTINGS_TITLE,
                         const wxPoint& pos = SYMBOL_DIALOG_USER_SETTINGS_POSITION,
                         const wxSize& size = SYMBOL_DIALOG_USER_SETTINGS_SIZE,
                         long style = SYMBOL_DIALOG_USER_SETTINGS_STYLE);

    // Creates the controls and fills them from the settings file.
    bool Create(wxWindow* parent, wxWindowID id = SYMBOL_DIALOG_USER_SETTINGS_IDNAME,
                const wxString& caption = SYMBOL_DIALOG_USER_SETTINGS_TITLE,
                const wxPoint& pos = SYMBOL_DIALOG_USER_SETTINGS_POSITION,
                const wxSize& size = SYMBOL_DIALOG_USER_SETTINGS_SIZE,
                long style = SYMBOL_DIALOG_USER_SETTINGS_STYLE);
    void Init();
    void CreateControls();
    void FillFromSettings();

    void OnCheckboxClick(wxCommandEvent& event);
    void OnSSHBrowseClick(wxCommandEvent& event);
    void OnBrowserBrowseClick(wxCommandEvent& event);
    void OnSaveClick(wxCommandEvent& event);
    void OnCloseClick(wxCommandEvent& event);

    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString& name);
    static bool ShowToolTips();

    // The rules between the controls and the stored values.

    // A timeout field's text as saved: the decimal number at its start (leading blanks
    // and a sign allowed, the rest ignored); text without one keeps the default, 2.
    static long TimeoutFromText(const wxString& text);
    // The auto search entry for a stored interval: the entry whose text is the interval
    // in effect, "off" (0) for every other value.
    static int AutoSearchEntryFor(long storedInterval);
    // The interval an auto search entry stands for: "off" is -1.
    static long AutoSearchIntervalOf(const wxString& entryText);
    // The double-click entry for a stored action: how often it can be halved before it
    // reaches 1. Values that name no entry (32 and above) show the default entry 0.
    static int DoubleClickEntryFor(long storedAction);
    // The action an entry stands for: 2 to the power of the entry.
    static long DoubleClickActionOf(int entry);

    wxStaticText* m_cautionText;
    wxStaticText* m_hintText;
    wxStaticText* m_toolsHeading;
    wxCheckBox* m_useDefaultsBox;
    wxTextCtrl* m_sshPathCtrl;
    wxButton* m_sshBrowseButton;
    wxTextCtrl* m_browserPathCtrl;
    wxButton* m_browserBrowseButton;
    wxTextCtrl* m_sshUserCtrl;
    wxStaticText* m_optionsHeading;
    wxTextCtrl* m_servicesTimeoutCtrl;
    wxTextCtrl* m_protocolsTimeoutCtrl;
    wxCheckBox* m_initialSearchBox;
    wxChoice* m_autoSearchChoice;
    wxChoice* m_doubleClickChoice;
    wxButton* m_saveButton;
    wxButton* m_closeButton;
};
