// The dialog that edits one device's descriptive texts and its mark for the device file.
#pragma once

#include <wx/dialog.h>

class wxStaticText;
class wxTextCtrl;
class wxCheckListBox;
class wxButton;

// Defaults for the constructor and Create arguments.
#define SYMBOL_QTNDIALOGEDITDEVICE_STYLE (wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX)
#define SYMBOL_QTNDIALOGEDITDEVICE_TITLE _("Qualtern CHRONEX Discovery - Edit device")
#define SYMBOL_QTNDIALOGEDITDEVICE_IDNAME wxID_ANY
#define SYMBOL_QTNDIALOGEDITDEVICE_SIZE wxSize(400, 430)
#define SYMBOL_QTNDIALOGEDITDEVICE_POSITION wxDefaultPosition

// Window ids used by the event table to route Enter from each field to OnPressEnter.
enum {
    ID_EDIT_MODEL = 10000,
    ID_EDIT_FIRMWARE = 10001,
    ID_EDIT_SERIAL = 10002,
    ID_EDIT_REMOTE_PORT = 10003,
    ID_EDIT_LOCATION = 10004,
    ID_EDIT_PRODUCT = 10009,
    ID_EDIT_OPTIONS = 10010,
};

// The control pointers are null until CreateControls runs; the caller fills them before ShowModal
// and reads them after a wxID_SAVE result.
class qtnDialogEditDevice : public wxDialog {
    wxDECLARE_DYNAMIC_CLASS(qtnDialogEditDevice);
    wxDECLARE_EVENT_TABLE();

public:
    // Runs only Init; Create must follow before the dialog is used.
    qtnDialogEditDevice();
    // Runs Init and then Create with these arguments.
    qtnDialogEditDevice(wxWindow* parent, wxWindowID id = SYMBOL_QTNDIALOGEDITDEVICE_IDNAME,
                        const wxString& caption = SYMBOL_QTNDIALOGEDITDEVICE_TITLE,
                        const wxPoint& pos = SYMBOL_QTNDIALOGEDITDEVICE_POSITION,
                        const wxSize& size = SYMBOL_QTNDIALOGEDITDEVICE_SIZE,
                        long style = SYMBOL_QTNDIALOGEDITDEVICE_STYLE);

    bool Create(wxWindow* parent, wxWindowID id = SYMBOL_QTNDIALOGEDITDEVICE_IDNAME,
                const wxString& caption = SYMBOL_QTNDIALOGEDITDEVICE_TITLE,
                const wxPoint& pos = SYMBOL_QTNDIALOGEDITDEVICE_POSITION,
                const wxSize& size = SYMBOL_QTNDIALOGEDITDEVICE_SIZE,
                long style = SYMBOL_QTNDIALOGEDITDEVICE_STYLE);
    void Init();
    void CreateControls();

    // True when none of the six text fields is empty.
    bool CheckValues();

    void OnSaveClick(wxCommandEvent& event);
    void OnCancelClick(wxCommandEvent& event);
    // Sends a Save click, so Enter saves only when every field is filled.
    void OnPressEnter(wxCommandEvent& event);

    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString& name);
    static bool ShowToolTips();

    wxStaticText* m_heading;
    wxTextCtrl* m_productCtrl;
    wxTextCtrl* m_modelCtrl;
    wxTextCtrl* m_firmwareCtrl;
    wxTextCtrl* m_serialCtrl;
    wxTextCtrl* m_remotePortCtrl;
    wxTextCtrl* m_locationCtrl;
    // Holds the single "Save to config" item at index 0.
    wxCheckListBox* m_optionsList;
    wxButton* m_saveButton;
    wxButton* m_cancelButton;

private:
    // Ends the dialog with this code, also when it was not shown modally.
    void Finish(int code);
};
