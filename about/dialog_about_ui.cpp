#include "about/dialog_about_ui.h"

#include <wx/hyperlink.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace qtn {

// Each of these goes through wxGetTranslation before display, so a message catalog can replace any
// of them.
const char* const ABOUT_APP_NAME = "Qualtern CHRONEX Discovery";
const char* const ABOUT_APP_VERSION = "1.00";
const char* const ABOUT_YEAR = "2011";
const char* const MAKER_COMPANY = "Qualtern Instruments Ltd.";
const char* const MAKER_EMAIL = "support@qualtern.example";
const char* const MAKER_WEBSITE = "https://www.qualtern.example";
const char* const MAKER_TOWN_COUNTRY = "Kestrelford, Ruritania";

}  // namespace qtn

// ---------------------------------------------------------------------------
// qtnAboutPanel

wxIMPLEMENT_DYNAMIC_CLASS(qtnAboutPanel, wxPanel);

wxBEGIN_EVENT_TABLE(qtnAboutPanel, wxPanel)
wxEND_EVENT_TABLE()

qtnAboutPanel::qtnAboutPanel() { Init(); }

// Init runs first, so the three text pointers hold null until CreateControls assigns them.
qtnAboutPanel::qtnAboutPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    Init();
    Create(parent, id, pos, size, style);
}

bool qtnAboutPanel::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    wxPanel::Create(parent, id, pos, size, style, "panel");
    CreateControls();
    // Fit shrinks the panel to its sizer's minimum, so a wxDefaultSize passed in gives way to the
    // content.
    if (GetSizer()) GetSizer()->Fit(this);
    Centre();
    return true;
}

void qtnAboutPanel::Init() {
    m_appNameText = nullptr;
    m_versionText = nullptr;
    m_yearText = nullptr;
}

void qtnAboutPanel::CreateControls() {
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    SetSizer(column);

    // Cells fill left to right across two columns, so each caption must be added directly before
    // its value: "Name:" takes cell 0 and the name placeholder cell 1.
    wxFlexGridSizer* grid = new wxFlexGridSizer(2, 0, 0);
    column->Add(grid, 0, wxALL, 5);
    const int cell = wxALIGN_CENTER_VERTICAL | wxALL;
    // Adds one static text to the next grid cell and returns it, so the placeholders can be kept
    // for later replacement.
    auto label = [&](const wxString& text) {
        wxStaticText* t = new wxStaticText(this, wxID_STATIC, text);
        grid->Add(t, 0, cell, 5);
        return t;
    };

    label(_("Name:"));
    m_appNameText = label(_("[App Name]"));
    label(_("Version:"));
    m_versionText = label(_("[App Version]"));
    label(_("Author:"));
    label(wxGetTranslation(qtn::MAKER_COMPANY));
    label(_("E-mail:"));
    label(wxGetTranslation(qtn::MAKER_EMAIL));
    label(_("Website:"));
    // The shown text is translated, while the link target is the untranslated constant.
    wxHyperlinkCtrl* link = new wxHyperlinkCtrl(this, ID_ABOUT_HYPERLINK, wxGetTranslation(qtn::MAKER_WEBSITE),
                                                qtn::MAKER_WEBSITE, wxDefaultPosition, wxDefaultSize,
                                                wxHL_DEFAULT_STYLE);
    grid->Add(link, 0, cell, 5);

    wxBoxSizer* rights = new wxBoxSizer(wxHORIZONTAL);
    column->Add(rights, 0, wxALL, 5);
    rights->Add(new wxStaticText(this, wxID_STATIC, _("Copyright (c) ")), 0, wxALIGN_CENTER_VERTICAL, 0);
    m_yearText = new wxStaticText(this, wxID_STATIC, _("[year]"));
    rights->Add(m_yearText, 0, wxALIGN_CENTER_VERTICAL, 0);
    rights->Add(new wxStaticText(this, wxID_STATIC, wxString(", ") + wxGetTranslation(qtn::MAKER_COMPANY)), 0,
                wxALIGN_CENTER_VERTICAL, 0);

    column->Add(new wxStaticText(this, wxID_STATIC, wxGetTranslation(qtn::MAKER_TOWN_COUNTRY)), 0, wxLEFT, 5);

    // The first %s takes the company and the second the e-mail address, so a translation must keep
    // both in that order.
    const wxString disclaimer = wxString::Format(
        _("\n%s makes no representations about the\n"
          "suitability of this software for any purpose. It is provided\n"
          "\"as is\" without express or implied warranty.\n"
          "\n"
          "If you have questions or problems, please write an e-mail\n"
          "to %s."),
        wxGetTranslation(qtn::MAKER_COMPANY), wxGetTranslation(qtn::MAKER_EMAIL));
    column->Add(new wxStaticText(this, wxID_STATIC, disclaimer), 0, wxALL, 5);
}

wxBitmap qtnAboutPanel::GetBitmapResource(const wxString& name) { return wxNullBitmap; }

wxIcon qtnAboutPanel::GetIconResource(const wxString& name) { return wxNullIcon; }

bool qtnAboutPanel::ShowToolTips() { return true; }

// ---------------------------------------------------------------------------
// dialog_about

wxIMPLEMENT_DYNAMIC_CLASS(dialog_about, wxDialog);

wxBEGIN_EVENT_TABLE(dialog_about, wxDialog)
wxEND_EVENT_TABLE()

dialog_about::dialog_about() { Init(); }

dialog_about::dialog_about(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                           const wxSize& size, long style) {
    Init();
    Create(parent, id, caption, pos, size, style);
}

bool dialog_about::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                          const wxSize& size, long style) {
    // Command events raised inside the dialog stop here instead of travelling on to the parent
    // frame.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
    CreateControls();
    // The content decides the size, whatever the caller asked for.
    if (GetSizer()) GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void dialog_about::Init() {}

void dialog_about::CreateControls() {
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    SetSizer(column);
    // Constructing the panel runs its Create and CreateControls, so the three text pointers are
    // set before the lines below dereference them.
    qtnAboutPanel* panel = new qtnAboutPanel(this, ID_ABOUT_PANEL, wxDefaultPosition, wxDefaultSize, 0);
    column->Add(panel, 0, wxALIGN_CENTER_HORIZONTAL, 0);

    panel->m_appNameText->SetLabel(wxGetTranslation(qtn::ABOUT_APP_NAME));
    panel->m_versionText->SetLabel(wxGetTranslation(qtn::ABOUT_APP_VERSION));
    panel->m_yearText->SetLabel(wxGetTranslation(qtn::ABOUT_YEAR));
    // The real texts can differ in length from the placeholders. Relayout and refit here, so that
    // the SetSizeHints call in Create, which runs after this returns, sees the resized panel.
    panel->Layout();
    panel->GetSizer()->Fit(panel);
}

wxBitmap dialog_about::GetBitmapResource(const wxString& name) { return wxNullBitmap; }

wxIcon dialog_about::GetIconResource(const wxString& name) { return wxNullIcon; }

bool dialog_about::ShowToolTips() { return true; }
