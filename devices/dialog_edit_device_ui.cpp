/*
 * Builds and runs the edit dialog: a bold heading, six labelled single-line fields in a
 * three-column grid, a one-item check list and Save and Cancel buttons. The controls are public
 * pointers that the caller fills before ShowModal and reads afterwards. Save runs CheckValues and,
 * when no field is empty, ends the dialog with wxID_SAVE. Cancel ends it with -1, and Enter in any
 * field goes down the same path as Save.
 */
#include "devices/dialog_edit_device_ui.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/messages_ui.h"
#include "devices/manual.h"
#include "qtnlib/graphics/graphics_ui.h"

wxIMPLEMENT_DYNAMIC_CLASS(qtnDialogEditDevice, wxDialog);

// Enter in each of the six text fields is routed to OnPressEnter by its id.
wxBEGIN_EVENT_TABLE(qtnDialogEditDevice, wxDialog)
    EVT_BUTTON(wxID_SAVE, qtnDialogEditDevice::OnSaveClick)
    EVT_BUTTON(wxID_CANCEL, qtnDialogEditDevice::OnCancelClick)
    EVT_TEXT_ENTER(ID_EDIT_PRODUCT, qtnDialogEditDevice::OnPressEnter)
    EVT_TEXT_ENTER(ID_EDIT_MODEL, qtnDialogEditDevice::OnPressEnter)
    EVT_TEXT_ENTER(ID_EDIT_FIRMWARE, qtnDialogEditDevice::OnPressEnter)
    EVT_TEXT_ENTER(ID_EDIT_SERIAL, qtnDialogEditDevice::OnPressEnter)
    EVT_TEXT_ENTER(ID_EDIT_REMOTE_PORT, qtnDialogEditDevice::OnPressEnter)
    EVT_TEXT_ENTER(ID_EDIT_LOCATION, qtnDialogEditDevice::OnPressEnter)
wxEND_EVENT_TABLE()

qtnDialogEditDevice::qtnDialogEditDevice() { Init(); }

qtnDialogEditDevice::qtnDialogEditDevice(wxWindow* parent, wxWindowID id, const wxString& caption,
                                         const wxPoint& pos, const wxSize& size, long style) {
    Init();
    Create(parent, id, caption, pos, size, style);
}

bool qtnDialogEditDevice::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                 const wxSize& size, long style) {
    // Must be set before wxDialog::Create; it keeps command events from the dialog's controls from
    // reaching the parent window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style);
    CreateControls();
    SetIcon(GetIconResource(qtn::APP_ICON_KEY));
    CentreOnParent();
    return true;
}

// A dialog made with the default constructor keeps these null until Create runs CreateControls.
void qtnDialogEditDevice::Init() {
    m_heading = nullptr;
    m_productCtrl = nullptr;
    m_modelCtrl = nullptr;
    m_firmwareCtrl = nullptr;
    m_serialCtrl = nullptr;
    m_remotePortCtrl = nullptr;
    m_locationCtrl = nullptr;
    m_optionsList = nullptr;
    m_saveButton = nullptr;
    m_cancelButton = nullptr;
}

void qtnDialogEditDevice::CreateControls() {
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    // The placeholder label is replaced by the caller, which sets it to the device address.
    m_heading = new wxStaticText(this, wxID_STATIC, _("Static text"));
    m_heading->SetFont(wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false, wxT("Sans")));
    top->Add(m_heading, 0, wxALIGN_LEFT | wxALL, 5);

    // Each row is label, control and an empty spacer. Column 1 grows, so the fields widen with the
    // dialog.
    wxFlexGridSizer* grid = new wxFlexGridSizer(0, 3, 0, 0);
    grid->AddGrowableCol(1);
    top->Add(grid, 1, wxEXPAND | wxALL, 5);

    // wxTE_PROCESS_ENTER makes Enter raise EVT_TEXT_ENTER instead of going to the default button.
    const auto addField = [&](int id, const wxString& label, wxTextCtrl*& ctrl) {
        grid->Add(new wxStaticText(this, wxID_STATIC, label), 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
        ctrl = new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
        grid->Add(ctrl, 1, wxEXPAND | wxALL, 5);
        grid->Add(0, 0, 0);
    };
    addField(ID_EDIT_PRODUCT, _("Product:"), m_productCtrl);
    addField(ID_EDIT_MODEL, _("Model:"), m_modelCtrl);
    addField(ID_EDIT_FIRMWARE, _("FW:"), m_firmwareCtrl);
    addField(ID_EDIT_SERIAL, _("Serial:"), m_serialCtrl);
    addField(ID_EDIT_REMOTE_PORT, _("Remote Port:"), m_remotePortCtrl);
    // This limits only the length, to five characters such as "65535"; digits are not enforced.
    m_remotePortCtrl->SetMaxLength(5);
    addField(ID_EDIT_LOCATION, _("Location:"), m_locationCtrl);

    grid->Add(new wxStaticText(this, wxID_STATIC, _("Options:")), 0, wxALIGN_LEFT | wxALIGN_TOP | wxALL, 5);
    wxArrayString options;
    options.Add(_("Save to config"));
    // The one item sits at index 0, which the caller checks and reads back.
    m_optionsList = new wxCheckListBox(this, ID_EDIT_OPTIONS, wxDefaultPosition, wxDefaultSize, options, wxLB_SINGLE);
    grid->Add(m_optionsList, 1, wxEXPAND | wxALL, 5);
    grid->Add(0, 0, 0);

    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_saveButton = new wxButton(this, wxID_SAVE, _("&Save"));
    buttons->Add(m_saveButton, 0, wxALL, 5);
    m_cancelButton = new wxButton(this, wxID_CANCEL, _("Cancel"));
    buttons->Add(m_cancelButton, 0, wxALL, 5);
}

bool qtnDialogEditDevice::CheckValues() {
    const wxString fields[] = {m_productCtrl->GetValue(),    m_modelCtrl->GetValue(),
                               m_firmwareCtrl->GetValue(),   m_serialCtrl->GetValue(),
                               m_remotePortCtrl->GetValue(), m_locationCtrl->GetValue()};
    // WXSIZEOF yields 6 here, one per text field.
    return qtn::AllFieldsFilled(fields, WXSIZEOF(fields));
}

// Sets the return code both ways, so a caller of a non-modal dialog can still read it after Hide.
void qtnDialogEditDevice::Finish(int code) {
    SetReturnCode(code);
    if (IsModal())
        EndModal(code);
    else
        Hide();
}

void qtnDialogEditDevice::OnSaveClick(wxCommandEvent& event) {
    if (!CheckValues()) {
        qtn::ShowError(this, _("At least one text field is empty which is not allowed"));
        return;
    }
    Finish(wxID_SAVE);
}

// The caller only compares the result with wxID_SAVE, so -1 counts as not saved.
void qtnDialogEditDevice::OnCancelClick(wxCommandEvent& event) { Finish(-1); }

// Builds a button event with wxID_SAVE and sends it through the dialog's own handlers, so Enter
// gets the same empty-field check as the Save button.
void qtnDialogEditDevice::OnPressEnter(wxCommandEvent& event) {
    wxCommandEvent save(wxEVT_BUTTON, wxID_SAVE);
    save.SetEventObject(this);
    ProcessWindowEvent(save);
}

// The dialog has no bitmaps; any name yields wxNullBitmap.
wxBitmap qtnDialogEditDevice::GetBitmapResource(const wxString& name) { return wxNullBitmap; }

wxIcon qtnDialogEditDevice::GetIconResource(const wxString& name) {
    if (name == qtn::APP_ICON_KEY) return qtn::AppIcon();
    return wxNullIcon;
}

bool qtnDialogEditDevice::ShowToolTips() { return true; }
