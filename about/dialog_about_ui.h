// The About box: a dialog that fills in name, version and year, and the panel that lays
// out the maker's details.
#pragma once

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/icon.h>
#include <wx/panel.h>

// Only pointers to static texts appear here, so a forward declaration is enough.
class wxStaticText;

// Default window id and style for dialog_about; the style includes a resize border.
#define ID_DIALOG_ABOUT 13000
#define SYMBOL_DIALOG_ABOUT_STYLE (wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL)
#define SYMBOL_DIALOG_ABOUT_TITLE _("Qualtern CHRONEX Discovery - About")
#define SYMBOL_DIALOG_ABOUT_IDNAME ID_DIALOG_ABOUT
// Only a starting size: dialog_about::Create sets size hints from the content afterwards.
#define SYMBOL_DIALOG_ABOUT_SIZE wxSize(400, 300)
#define SYMBOL_DIALOG_ABOUT_POSITION wxDefaultPosition

// Panel and hyperlink ids, used by the two CreateControls methods.
#define ID_ABOUT_PANEL 16000
#define ID_ABOUT_HYPERLINK 10001
#define SYMBOL_QTNABOUTPANEL_STYLE 0
#define SYMBOL_QTNABOUTPANEL_IDNAME ID_ABOUT_PANEL
#define SYMBOL_QTNABOUTPANEL_SIZE wxDefaultSize
#define SYMBOL_QTNABOUTPANEL_POSITION wxDefaultPosition

namespace qtn {

// What the About box says about the program and its maker.
extern const char* const ABOUT_APP_NAME;      // "Qualtern CHRONEX Discovery"
extern const char* const ABOUT_APP_VERSION;   // "1.00"
extern const char* const ABOUT_YEAR;          // "2011"
// Maker details shown by the panel; each goes through translation before display.
extern const char* const MAKER_COMPANY;
extern const char* const MAKER_EMAIL;
extern const char* const MAKER_WEBSITE;
extern const char* const MAKER_TOWN_COUNTRY;

}  // namespace qtn

class qtnAboutPanel : public wxPanel {
    wxDECLARE_DYNAMIC_CLASS(qtnAboutPanel);
    wxDECLARE_EVENT_TABLE();

public:
    qtnAboutPanel();
    // Calls Init and then Create; the default constructor leaves Create to the caller.
    qtnAboutPanel(wxWindow* parent, wxWindowID id = SYMBOL_QTNABOUTPANEL_IDNAME,
                  const wxPoint& pos = SYMBOL_QTNABOUTPANEL_POSITION, const wxSize& size = SYMBOL_QTNABOUTPANEL_SIZE,
                  long style = SYMBOL_QTNABOUTPANEL_STYLE);

    bool Create(wxWindow* parent, wxWindowID id = SYMBOL_QTNABOUTPANEL_IDNAME,
                const wxPoint& pos = SYMBOL_QTNABOUTPANEL_POSITION, const wxSize& size = SYMBOL_QTNABOUTPANEL_SIZE,
                long style = SYMBOL_QTNABOUTPANEL_STYLE);
    void Init();
    void CreateControls();
    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString& name);
    static bool ShowToolTips();

    // Texts that start as placeholders and are filled in by the dialog.
    wxStaticText* m_appNameText;  // "[App Name]"
    wxStaticText* m_versionText;  // "[App Version]"
    wxStaticText* m_yearText;     // "[year]"
};

// Modal About dialog that creates a qtnAboutPanel and fills in its name, version and year texts.
class dialog_about : public wxDialog {
    wxDECLARE_DYNAMIC_CLASS(dialog_about);
    wxDECLARE_EVENT_TABLE();

public:
    dialog_about();
    dialog_about(wxWindow* parent, wxWindowID id = SYMBOL_DIALOG_ABOUT_IDNAME,
                 const wxString& caption = SYMBOL_DIALOG_ABOUT_TITLE, const wxPoint& pos = SYMBOL_DIALOG_ABOUT_POSITION,
                 const wxSize& size = SYMBOL_DIALOG_ABOUT_SIZE, long style = SYMBOL_DIALOG_ABOUT_STYLE);

    // Creates the window and controls, then sizes itself to the content and centres on the parent.
    bool Create(wxWindow* parent, wxWindowID id = SYMBOL_DIALOG_ABOUT_IDNAME,
                const wxString& caption = SYMBOL_DIALOG_ABOUT_TITLE, const wxPoint& pos = SYMBOL_DIALOG_ABOUT_POSITION,
                const wxSize& size = SYMBOL_DIALOG_ABOUT_SIZE, long style = SYMBOL_DIALOG_ABOUT_STYLE);
    void Init();
    void CreateControls();
    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString& name);
    static bool ShowToolTips();
};
