/*
 * A settings dialog that loads the stored user settings into its controls when it is created and
 * writes them all back on Save. Create builds the controls first and only then fills them, because
 * FillFromSettings and the event handlers use the control pointers that CreateControls sets. The
 * static helpers convert between control contents and stored values: timeouts as text, the auto
 * search interval as an entry text, and the double-click action as a power of two whose exponent
 * is the entry index. The "Use defaults" box only switches whether the three tool fields are
 * editable.
 */
#include "settings/dialog_user_settings_ui.h"

#include <cstdlib>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/messages_ui.h"
#include "qtnlib/graphics/graphics_ui.h"
#include "settings/user_settings.h"

namespace {

// The timeout saved when a field holds no number; it matches the "2" that a new timeout field
// starts with.
const long DEFAULT_TIMEOUT = 2;
const long AUTO_SEARCH_OFF = -1;
// Entry 0 is the "off" entry; every other entry is a number of seconds whose text is compared with
// the interval in effect.
const char* const AUTO_SEARCH_ENTRIES[] = {"off", "15", "30", "45", "60", "75", "90", "105", "120"};
// Must equal the number of actions added to the double-click choice, because DoubleClickEntryFor
// and DoubleClickActionOf clamp to it.
const int DOUBLE_CLICK_ENTRY_COUNT = 5;
const size_t TIMEOUT_FIELD_LENGTH = 3;

wxFont HeadingFont(int points, const wxString& face) {
    return wxFont(points, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false, face);
}

// A chosen program path goes into a field that the launcher splits at blanks and quotes:
// escape those, so that a path with a blank still names one program.
wxString AsCommandWord(const wxString& path) {
    wxString word;
    for (wxUniChar c : path) {
        if (c == ' ' || c == '\t' || c == '"' || c == '\'' || c == '\\') word += '\\';
        word += c;
    }
    return word;
}

// The field takes three typed characters, but a longer value from a hand-edited file is
// shown whole: the toolkit would refuse it as a whole and a Save would then lose it.
void ShowTimeout(wxTextCtrl* field, long seconds) {
    const wxString text = wxString::Format("%ld", seconds);
    // For a stored 1000 the text has 4 characters, so the limit is raised to 4 before the value is
    // set; a value of up to 3 characters keeps the limit of 3.
    if (text.length() > TIMEOUT_FIELD_LENGTH) field->SetMaxLength(text.length());
    field->ChangeValue(text);
}

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(dialog_user_settings, wxDialog);

wxBEGIN_EVENT_TABLE(dialog_user_settings, wxDialog)
    EVT_CHECKBOX(ID_SETTINGS_USE_DEFAULTS, dialog_user_settings::OnCheckboxClick)
    EVT_BUTTON(ID_SETTINGS_SSH_BROWSE, dialog_user_settings::OnSSHBrowseClick)
    EVT_BUTTON(ID_SETTINGS_BROWSER_BROWSE, dialog_user_settings::OnBrowserBrowseClick)
    EVT_BUTTON(wxID_SAVE, dialog_user_settings::OnSaveClick)
    EVT_BUTTON(wxID_CLOSE, dialog_user_settings::OnCloseClick)
wxEND_EVENT_TABLE()

dialog_user_settings::dialog_user_settings() { Init(); }

dialog_user_settings::dialog_user_settings(wxWindow* parent, wxWindowID id, const wxString& caption,
                                           const wxPoint& pos, const wxSize& size, long style) {
    // Null pointers first, so that nothing reads an unset control pointer between construction and
    // Create.
    Init();
    Create(parent, id, caption, pos, size, style);
}

bool dialog_user_settings::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                  const wxSize& size, long style) {
    // Set before the window exists, so command events from the controls stop at this dialog
    // instead of travelling on to the parent.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style);
    CreateControls();
    SetIcon(GetIconResource(qtn::APP_ICON_KEY));
    // Size hints are taken only after CreateControls has put every control into the sizer;
    // otherwise the dialog would be sized for an empty layout.
    if (GetSizer()) GetSizer()->SetSizeHints(this);
    CentreOnParent();
    // Filled last: it calls OnCheckboxClick and writes into controls that must already exist.
    FillFromSettings();
    return true;
}

void dialog_user_settings::Init() {
    m_cautionText = nullptr;
    m_hintText = nullptr;
    m_toolsHeading = nullptr;
    m_useDefaultsBox = nullptr;
    m_sshPathCtrl = nullptr;
    m_sshBrowseButton = nullptr;
    m_browserPathCtrl = nullptr;
    m_browserBrowseButton = nullptr;
    m_sshUserCtrl = nullptr;
    m_optionsHeading = nullptr;
    m_servicesTimeoutCtrl = nullptr;
    m_protocolsTimeoutCtrl = nullptr;
    m_initialSearchBox = nullptr;
    m_autoSearchChoice = nullptr;
    m_doubleClickChoice = nullptr;
    m_saveButton = nullptr;
    m_closeButton = nullptr;
}

void dialog_user_settings::CreateControls() {
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    m_cautionText = new wxStaticText(this, wxID_STATIC, _("Caution:"));
    m_cautionText->SetForegroundColour(wxColour(255, 0, 0));
    m_cautionText->SetFont(HeadingFont(10, wxT("Tahoma")));
    top->Add(m_cautionText, 0, wxALIGN_LEFT | wxLEFT | wxRIGHT | wxTOP, 5);

    m_hintText = new wxStaticText(this, wxID_STATIC,
                                  _("You do not have to enter remote tools. You can try defaults as well first."));
    m_hintText->SetFont(HeadingFont(8, wxT("Tahoma")));
    top->Add(m_hintText, 0, wxALIGN_LEFT | wxALL, 5);

    m_toolsHeading = new wxStaticText(this, wxID_STATIC, _("Remote Tools:"));
    m_toolsHeading->SetFont(HeadingFont(10, wxT("Verdana")));
    top->Add(m_toolsHeading, 0, wxALIGN_LEFT | wxALL, 5);

    // Three columns: label, field, button; empty 0x0 cells keep the checkbox in the field column
    // and fill the button column of the SSH user row.
    wxFlexGridSizer* tools = new wxFlexGridSizer(0, 3, 0, 0);
    top->Add(tools, 0, wxALIGN_LEFT | wxALL, 5);

    tools->Add(0, 0, 0);
    m_useDefaultsBox = new wxCheckBox(this, ID_SETTINGS_USE_DEFAULTS, _("Use defaults"));
    m_useDefaultsBox->SetValue(true);
    tools->Add(m_useDefaultsBox, 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    tools->Add(0, 0, 0);

    const auto addLabel = [this](wxFlexGridSizer* grid, const wxString& text) {
        grid->Add(new wxStaticText(this, wxID_STATIC, text), 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    };
    const auto addToolField = [this, tools](int id) {
        wxTextCtrl* field = new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxSize(400, -1), 0);
        // Tool fields start disabled to match the checked "Use defaults" box; FillFromSettings
        // enables them when the stored setting is off.
        field->Enable(false);
        tools->Add(field, 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
        return field;
    };

    addLabel(tools, _("SSH:"));
    m_sshPathCtrl = addToolField(ID_SETTINGS_SSH_PATH);
    m_sshBrowseButton = new wxButton(this, ID_SETTINGS_SSH_BROWSE, _("Browse"));
    tools->Add(m_sshBrowseButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    addLabel(tools, _("Browser:"));
    m_browserPathCtrl = addToolField(ID_SETTINGS_BROWSER_PATH);
    m_browserBrowseButton = new wxButton(this, ID_SETTINGS_BROWSER_BROWSE, _("Browse"));
    tools->Add(m_browserBrowseButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    addLabel(tools, _("SSH user:"));
    m_sshUserCtrl = addToolField(ID_SETTINGS_SSH_USER);
    tools->Add(0, 0, 0);

    m_optionsHeading = new wxStaticText(this, wxID_STATIC, _("Program Options:"));
    m_optionsHeading->SetFont(HeadingFont(10, wxT("Verdana")));
    top->Add(m_optionsHeading, 0, wxALIGN_LEFT | wxALL, 5);

    // Two columns, label and control; the control column takes the extra width when the dialog
    // grows.
    wxFlexGridSizer* options = new wxFlexGridSizer(0, 2, 0, 0);
    options->AddGrowableCol(1);
    top->Add(options, 0, wxEXPAND | wxALL, 5);

    const auto addTimeoutField = [this, options](int id) {
        wxTextCtrl* field = new wxTextCtrl(this, id, _("2"), wxDefaultPosition, wxSize(30, -1), 0);
        // Limits typing to three characters, i.e. at most 999 seconds; ShowTimeout may raise this
        // limit for a longer stored value.
        field->SetMaxLength(TIMEOUT_FIELD_LENGTH);
        options->Add(field, 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
        return field;
    };
    addLabel(options, _("Find services socket timeout (in sec):"));
    m_servicesTimeoutCtrl = addTimeoutField(ID_SETTINGS_SERVICES_TIMEOUT);
    addLabel(options, _("Find protocols socket timeout (in sec):"));
    m_protocolsTimeoutCtrl = addTimeoutField(ID_SETTINGS_PROTOCOLS_TIMEOUT);

    addLabel(options, _("Initial search at startup:"));
    m_initialSearchBox = new wxCheckBox(this, ID_SETTINGS_INITIAL_SEARCH, _("Yes"));
    m_initialSearchBox->SetValue(true);
    options->Add(m_initialSearchBox, 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, 5);

    addLabel(options, _("Auto search devices (in sec):"));
    wxArrayString autoSearch;
    // The shown texts go through translation, while AutoSearchEntryFor compares against the
    // untranslated table and AutoSearchIntervalOf against the translated "off".
    for (const char* entry : AUTO_SEARCH_ENTRIES) autoSearch.Add(wxGetTranslation(entry));
    m_autoSearchChoice = new wxChoice(this, ID_SETTINGS_AUTO_SEARCH, wxDefaultPosition, wxDefaultSize, autoSearch);
    // Entry 0 ("off") and, below, entry 0 of the actions are the starting choice until
    // FillFromSettings selects the stored ones.
    m_autoSearchChoice->SetSelection(0);
    options->Add(m_autoSearchChoice, 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, 5);

    addLabel(options, _("Action on left double-click:"));
    wxArrayString actions;
    actions.Add(_("Connect via SSH"));
    actions.Add(_("Connect via HTTP"));
    actions.Add(_("Connect via HTTPS"));
    actions.Add(_("Connect via Qualtern Remote Display"));
    actions.Add(_("Invoke attention"));
    // The entry order is the bit order of the stored action: entry n stands for 2 to the power n,
    // e.g. "Connect via HTTPS" for 4.
    m_doubleClickChoice = new wxChoice(this, ID_SETTINGS_DOUBLE_CLICK, wxDefaultPosition, wxDefaultSize, actions);
    m_doubleClickChoice->SetSelection(0);
    options->Add(m_doubleClickChoice, 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, 5);

    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_saveButton = new wxButton(this, wxID_SAVE, _("&Save"));
    buttons->Add(m_saveButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_closeButton = new wxButton(this, wxID_CLOSE, _("&Close"));
    buttons->Add(m_closeButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

void dialog_user_settings::FillFromSettings() {
    // The settings object writes the file back when it goes out of scope.
    qtnLanstatusUserSettings settings(true);
    m_useDefaultsBox->SetValue(settings.m_useDefaults);
    if (!settings.m_useDefaults) {
        wxCommandEvent none;
        // The event object is a placeholder; the handler reads only the checkbox, which is already
        // set, so the tool fields get enabled.
        OnCheckboxClick(none);
    }
    // The user's own values, also while the defaults are in effect, so that switching the
    // defaults off shows them again.
    m_sshPathCtrl->ChangeValue(settings.m_storedSshToolPath);
    m_browserPathCtrl->ChangeValue(settings.m_storedBrowserToolPath);
    m_sshUserCtrl->ChangeValue(settings.m_storedSshUsername);
    ShowTimeout(m_servicesTimeoutCtrl, settings.m_findServicesTimeout);
    ShowTimeout(m_protocolsTimeoutCtrl, settings.m_findProtocolsTimeout);
    m_initialSearchBox->SetValue(settings.m_initialSearch);
    m_autoSearchChoice->SetSelection(AutoSearchEntryFor(settings.m_autorefreshInterval));
    m_doubleClickChoice->SetSelection(DoubleClickEntryFor(settings.m_leftDoubleClickAction));
}

void dialog_user_settings::OnCheckboxClick(wxCommandEvent& event) {
    // The Browse buttons stay usable either way.
    const bool own = !m_useDefaultsBox->GetValue();
    m_sshPathCtrl->Enable(own);
    m_browserPathCtrl->Enable(own);
    m_sshUserCtrl->Enable(own);
}

void dialog_user_settings::OnSSHBrowseClick(wxCommandEvent& event) {
    wxFileDialog dlg(this, _("Please select programme for SSH"), wxEmptyString, wxEmptyString,
                     wxFileSelectorDefaultWildcardStr, wxFD_DEFAULT_STYLE);
    // The chosen path is escaped before it goes into the field, and only when the file dialog ends
    // with OK; Cancel leaves the field as it was.
    if (dlg.ShowModal() == wxID_OK) m_sshPathCtrl->SetValue(AsCommandWord(dlg.GetPath()));
}

void dialog_user_settings::OnBrowserBrowseClick(wxCommandEvent& event) {
    wxFileDialog dlg(this, _("Please select your browser"), wxEmptyString, wxEmptyString,
                     wxFileSelectorDefaultWildcardStr, wxFD_DEFAULT_STYLE);
    if (dlg.ShowModal() == wxID_OK) m_browserPathCtrl->SetValue(AsCommandWord(dlg.GetPath()));
}

void dialog_user_settings::OnSaveClick(wxCommandEvent& event) {
    {
        // Not loaded: every saved value comes from the controls. The file is written when
        // the object goes; the tool fields only while "Use defaults" is off.
        qtnLanstatusUserSettings settings(false);
        settings.m_useDefaults = m_useDefaultsBox->GetValue();
        settings.m_sshToolPath = m_sshPathCtrl->GetValue();
        settings.m_browserToolPath = m_browserPathCtrl->GetValue();
        settings.m_sshUsername = m_sshUserCtrl->GetValue();
        settings.m_initialSearch = m_initialSearchBox->GetValue();
        settings.m_findServicesTimeout = TimeoutFromText(m_servicesTimeoutCtrl->GetValue());
        settings.m_findProtocolsTimeout = TimeoutFromText(m_protocolsTimeoutCtrl->GetValue());
        // The selected entry's text is converted, not its index, so the stored interval is the
        // number shown, e.g. "45" gives 45.
        settings.m_autorefreshInterval = AutoSearchIntervalOf(m_autoSearchChoice->GetStringSelection());
        settings.m_leftDoubleClickAction = DoubleClickActionOf(m_doubleClickChoice->GetSelection());
    }
    // Shown after the inner block ends, so the settings object has already gone when the message
    // appears.
    qtn::ShowInfo(this, _("Settings successfully saved"));
}

void dialog_user_settings::OnCloseClick(wxCommandEvent& event) {
    // Ends a modal run with 0; a dialog shown without one is hidden with that result.
    SetReturnCode(0);
    EndDialog(0);
}

long dialog_user_settings::TimeoutFromText(const wxString& text) {
    // strtol needs a char buffer; the UTF-8 buffer lives until the end of the function, so start
    // and end point into live memory.
    const wxScopedCharBuffer utf8 = text.utf8_str();
    const char* start = utf8.data();
    char* end = nullptr;
    // Beyond the range of a long strtol gives the nearest end of it: still a defined number.
    const long value = std::strtol(start, &end, 10);
    // end equal to start means no digits were read: "" and "abc" give 2, "  15s" gives 15 and "-5"
    // gives -5.
    return end == start ? DEFAULT_TIMEOUT : value;
}

int dialog_user_settings::AutoSearchEntryFor(long storedInterval) {
    // The stored value first passes through qtn::EffectiveAutorefreshSeconds, and the result's
    // decimal text is matched against the entries.
    const wxString inEffect = wxString::Format("%ld", qtn::EffectiveAutorefreshSeconds(storedInterval));
    // The search starts at 1 so that no value can select "off" by text; a result of 45 selects
    // entry 3, a result of 50 matches nothing and gives entry 0.
    for (int i = 1; i < static_cast<int>(WXSIZEOF(AUTO_SEARCH_ENTRIES)); ++i)
        if (inEffect == AUTO_SEARCH_ENTRIES[i]) return i;
    return 0;
}

long dialog_user_settings::AutoSearchIntervalOf(const wxString& entryText) {
    long seconds = 0;
    // Both the "off" entry and a text that is not a number, such as the empty text of a choice
    // with nothing selected, give -1.
    if (entryText == wxGetTranslation(AUTO_SEARCH_ENTRIES[0]) || !entryText.ToLong(&seconds)) return AUTO_SEARCH_OFF;
    return seconds;
}

int dialog_user_settings::DoubleClickEntryFor(long storedAction) {
    int entry = 0;
    // Counts the halvings down to 1: 8 gives 3 (8, 4, 2), 3 gives 1, and 1, 0 or a negative value
    // gives 0.
    for (long action = storedAction; action > 1; action /= 2) ++entry;
    // Beyond the last action: shown (and saved again) as the default action.
    return entry < DOUBLE_CLICK_ENTRY_COUNT ? entry : 0;
}

long dialog_user_settings::DoubleClickActionOf(int entry) {
    // wxNOT_FOUND (-1) from a choice with nothing selected, and any index past the last action,
    // give action 1, the first entry.
    if (entry < 0 || entry >= DOUBLE_CLICK_ENTRY_COUNT) return 1;
    // Entry 3 gives 8, which DoubleClickEntryFor turns back into 3.
    return 1L << entry;
}

bool dialog_user_settings::ShowToolTips() { return true; }

wxBitmap dialog_user_settings::GetBitmapResource(const wxString& name) { return wxNullBitmap; }

wxIcon dialog_user_settings::GetIconResource(const wxString& name) {
    // Any other name gives an empty icon.
    if (name == qtn::APP_ICON_KEY) return qtn::AppIcon();
    return wxNullIcon;
}
