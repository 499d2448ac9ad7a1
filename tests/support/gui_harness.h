// Shared support for window tests: dialogs answered by the toolkit's testing hooks (an
// unexpected dialog fails the test and is cancelled, never left open), a message-box
// expectation that checks text, caption and icon, and WaitFor instead of sleeps.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/string.h>
#include <wx/textdlg.h>

class QtnTestingHook;
#define wxTEST_DIALOG_HOOK_CLASS QtnTestingHook
#include <wx/testing.h>

class QtnTestingHook : public wxTestingModalHook {
public:
    QtnTestingHook(const char* file = nullptr, int line = 0, const char* func = nullptr)
        : wxTestingModalHook(file, line, func) {}

protected:
    void ReportFailure(const wxString& msg) override { ADD_FAILURE() << msg.utf8_string(); }
};

namespace qtntest {

// Runs the event loop until pred() holds or timeoutMs passes; returns pred().
bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 5000);
// Lets pending events and idle handlers run once.
void Pump();

// A fresh, empty home directory for the current test (settings and device files live there).
std::string FreshHome();
// Writes the settings file into the current home so that start-up shows no first-start message.
void WriteSettings(const std::string& extraLines = "InitialSearch=0\n");
std::string HomePath(const std::string& name);

// Path of a program built beside the tests (the device simulator), from the environment.
std::string SimulatorPath();

}  // namespace qtntest

// Expects a message box with exactly this text, caption and icon (wxICON_* flag), answered with `answer`.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
public:
    ExpectMessage(const wxString& text, const wxString& caption, long icon, int answer = wxID_OK)
        : m_text(text), m_caption(caption), m_icon(icon), m_answer(answer) {}

protected:
    int OnInvoked(wxMessageDialog* dlg) const override {
        EXPECT_EQ(m_text.utf8_string(), dlg->GetMessage().utf8_string());
        EXPECT_EQ(m_caption.utf8_string(), dlg->GetCaption().utf8_string());
        EXPECT_EQ(m_icon, dlg->GetMessageDialogStyle() & wxICON_MASK)
            << "message: " << dlg->GetMessage().utf8_string();
        return m_answer;
    }
    wxString GetDefaultDescription() const override { return "message box \"" + m_text + "\""; }

private:
    wxString m_text, m_caption;
    long m_icon;
    int m_answer;
};

// Expects a text-entry dialog and fills it with `value` before answering `answer`.
class ExpectTextEntry : public wxExpectModalBase<wxTextEntryDialog, ExpectTextEntry> {
public:
    explicit ExpectTextEntry(const wxString& value, int answer = wxID_OK) : m_value(value), m_answer(answer) {}

protected:
    int OnInvoked(wxTextEntryDialog* dlg) const override {
        dlg->SetValue(m_value);
        return m_answer;
    }
    wxString GetDefaultDescription() const override { return "text entry dialog"; }

private:
    wxString m_value;
    int m_answer;
};

inline ExpectMessage ExpectInfo(const wxString& text) { return ExpectMessage(text, "Information", wxICON_INFORMATION); }
inline ExpectMessage ExpectError(const wxString& text) { return ExpectMessage(text, "Error", wxICON_ERROR); }
