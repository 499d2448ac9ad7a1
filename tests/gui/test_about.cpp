/*
 * Tests the About box of the main window and the About panel's classes. In the first test, the
 * ExpectAbout expectation answers each modal About dialog in place of the user. It checks the
 * dialog's parent, id, title, static labels, panel, link and size, then renames the dialog so that
 * a dialog shown a second time would fail the name check. CollectTexts gathers every static label
 * under a window, and Contains and HasText search those labels by substring or by whole label. The
 * other tests create both classes by their class names and read the panel's labels before any
 * dialog fills them.
 */
#include "tests/support/gui_harness.h"

#include <string>
#include <vector>

#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "about/dialog_about_ui.h"
#include "app/frame_qtn_lan_status.h"

namespace {

// Depth first: adds the label of every static text at w or below it, parents before their
// children.
void CollectTexts(wxWindow* w, std::vector<std::string>& texts) {
    if (auto* t = dynamic_cast<wxStaticText*>(w)) texts.push_back(t->GetLabel().utf8_string());
    for (wxWindow* child : w->GetChildren()) CollectTexts(child, texts);
}

// Substring search, for labels that hold the wanted text inside longer prose.
bool Contains(const std::vector<std::string>& texts, const std::string& what) {
    for (const std::string& t : texts)
        if (t.find(what) != std::string::npos) return true;
    return false;
}

// Whole-label search, so "1.00" does not match a longer label that contains it.
bool HasText(const std::vector<std::string>& texts, const std::string& exact) {
    for (const std::string& t : texts)
        if (t == exact) return true;
    return false;
}

// Answers the About box after checking what it shows; marks each dialog it sees so that a
// second About can be told apart from the first one shown again.
class ExpectAbout : public wxExpectModalBase<dialog_about, ExpectAbout> {
public:
    // OnInvoked is const, so the count of dialogs seen is kept through a pointer that outlives
    // each expectation object.
    ExpectAbout(wxWindow* parent, int* seen) : m_parent(parent), m_seen(seen) {}

protected:
    int OnInvoked(dialog_about* dlg) const override {
        ++*m_seen;
        // A dialog that has already passed through this method carries the name set at its end, so
        // this check tells a reused object from a new one.
        EXPECT_EQ("dialog", dlg->GetName().utf8_string()) << "a dialog shown before came back";
        EXPECT_EQ(m_parent, dlg->GetParent());
        EXPECT_EQ(13000, dlg->GetId());
        EXPECT_EQ("Qualtern CHRONEX Discovery - About", dlg->GetTitle().utf8_string());

        std::vector<std::string> texts;
        CollectTexts(dlg, texts);
        EXPECT_TRUE(HasText(texts, "Qualtern CHRONEX Discovery"));
        EXPECT_TRUE(HasText(texts, "1.00"));
        EXPECT_TRUE(HasText(texts, "2011"));
        EXPECT_FALSE(Contains(texts, "[App Name]"));
        EXPECT_FALSE(Contains(texts, "[App Version]"));
        EXPECT_FALSE(Contains(texts, "[year]"));
        for (const char* label : {"Name:", "Version:", "Author:", "E-mail:", "Website:"})
            EXPECT_TRUE(HasText(texts, label)) << label;
        // The maker's details must each appear as a whole label; the company must also appear
        // after ", " inside the longer notice.
        EXPECT_TRUE(HasText(texts, qtn::MAKER_COMPANY));
        EXPECT_TRUE(HasText(texts, qtn::MAKER_EMAIL));
        EXPECT_TRUE(HasText(texts, qtn::MAKER_TOWN_COUNTRY));
        EXPECT_TRUE(Contains(texts, "\"as is\""));
        EXPECT_TRUE(Contains(texts, std::string(", ") + qtn::MAKER_COMPANY));

        // dynamic_cast gives null both when no window has the id and when the window has another
        // class, so one check covers both cases; the guards keep a failed check from dereferencing
        // null.
        auto* panel = dynamic_cast<qtnAboutPanel*>(dlg->FindWindow(16000));
        EXPECT_NE(nullptr, panel);
        if (panel) {
            EXPECT_EQ("panel", panel->GetName().utf8_string());
        }
        auto* link = dynamic_cast<wxHyperlinkCtrl*>(dlg->FindWindow(10001));
        EXPECT_NE(nullptr, link);
        if (link) {
            EXPECT_EQ(qtn::MAKER_WEBSITE, link->GetURL().utf8_string());
            EXPECT_EQ(qtn::MAKER_WEBSITE, link->GetLabel().utf8_string());
        }
        // The content decides the size, not the 400 x 300 asked for.
        EXPECT_EQ(dlg->GetSizer()->GetMinSize(), dlg->GetClientSize());

        // Marks this object for the next invocation's name check.
        dlg->SetName("already-shown");
        return wxID_OK;
    }
    wxString GetDefaultDescription() const override { return "About dialog"; }

private:
    wxWindow* m_parent;
    int* m_seen;
};

// Counts About dialogs still in the top-level list, leaving out those already queued for deletion.
int LiveAboutDialogs() {
    int n = 0;
    for (wxWindow* w : wxTopLevelWindows) n += dynamic_cast<dialog_about*>(w) && !w->IsBeingDeleted() ? 1 : 0;
    return n;
}

}  // namespace

TEST(About, ShowsNameVersionAndYearAndEachAboutIsAFreshDialog) {
    qtntest::WriteSettings();
    auto* frame = new frame_qtn_lan_status(nullptr);
    frame->Show();
    qtntest::Pump();

    int seen = 0;
    wxCommandEvent about(wxEVT_MENU, wxID_ABOUT);
    // Runs the About command; wxTEST_DIALOG fails the test unless the expected modal dialog
    // appears, and the value OnInvoked returns becomes its result.
    wxTEST_DIALOG(frame->ProcessWindowEvent(about), ExpectAbout(frame, &seen));
    EXPECT_EQ(1, seen);
    // Pumping lets the deferred destruction run before the dialog count is taken.
    qtntest::Pump();
    EXPECT_EQ(0, LiveAboutDialogs()) << "the dialog is destroyed when it closes";
    EXPECT_TRUE(frame->IsEnabled());
    EXPECT_TRUE(frame->IsShown());

    // The second About builds a new dialog; the expectation fails on one it has marked.
    wxTEST_DIALOG(frame->ProcessWindowEvent(about), ExpectAbout(frame, &seen));
    EXPECT_EQ(2, seen);
    qtntest::Pump();
    EXPECT_EQ(0, LiveAboutDialogs());

    frame->Destroy();
    qtntest::Pump();
}

// Creation by name fails unless each class is registered with the toolkit's dynamic class
// information; the ASSERT stops the test before a null would be deleted.
TEST(About, DialogAndPanelCanBeCreatedByClassName) {
    wxObject* d = wxCreateDynamicObject("dialog_about");
    ASSERT_NE(nullptr, dynamic_cast<dialog_about*>(d));
    delete d;
    wxObject* p = wxCreateDynamicObject("qtnAboutPanel");
    ASSERT_NE(nullptr, dynamic_cast<qtnAboutPanel*>(p));
    delete p;
}

TEST(About, PanelStartsWithPlaceholdersTheDialogReplaces) {
    // The host frame is the panel's parent; destroying it destroys the panel too, and the pump
    // lets that deletion finish.
    wxFrame* host = new wxFrame(nullptr, wxID_ANY, "host");
    auto* panel = new qtnAboutPanel(host);
    ASSERT_NE(nullptr, panel->m_appNameText);
    EXPECT_EQ("[App Name]", panel->m_appNameText->GetLabel().utf8_string());
    EXPECT_EQ("[App Version]", panel->m_versionText->GetLabel().utf8_string());
    EXPECT_EQ("[year]", panel->m_yearText->GetLabel().utf8_string());
    host->Destroy();
    qtntest::Pump();
}
