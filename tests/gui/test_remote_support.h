// Window tests of the remote client against the device simulator on loopback: the
// simulator with per-device front-panel settings and its event log, the client window,
// and its controls driven through their own events.
#pragma once

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dataview.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "remote/remote_client_ui.h"
#include "tests/net/child_process.h"
#include "tests/support/gui_harness.h"

namespace remotetest {

// Loopback addresses of this test process, apart from those of other test runs.
inline std::string Address(int n) {
    const unsigned pid = unsigned(getpid());
    return "127." + std::to_string(100 + (pid >> 8) % 100) + "." + std::to_string(pid & 255) + "." +
           std::to_string(n);
}

// A message box expectation that also records that the box came, so a test can wait for it.
class ExpectSeen : public wxExpectModalBase<wxMessageDialog, ExpectSeen> {
public:
    ExpectSeen(const wxString& text, const wxString& caption, long icon, int* seen, int answer = wxID_OK)
        : m_text(text), m_caption(caption), m_icon(icon), m_seen(seen), m_answer(answer) {}

protected:
    int OnInvoked(wxMessageDialog* dlg) const override {
        EXPECT_EQ(m_text.utf8_string(), dlg->GetMessage().utf8_string());
        EXPECT_EQ(m_caption.utf8_string(), dlg->GetCaption().utf8_string());
        EXPECT_EQ(m_icon, dlg->GetMessageDialogStyle() & wxICON_MASK) << dlg->GetMessage().utf8_string();
        ++*m_seen;
        return m_answer;
    }
    wxString GetDefaultDescription() const override { return "message box \"" + m_text + "\""; }

private:
    wxString m_text, m_caption;
    long m_icon;
    int* m_seen;
    int m_answer;
};

inline ExpectSeen SeenError(const wxString& text, int* seen) { return ExpectSeen(text, "Error", wxICON_ERROR, seen); }
inline ExpectSeen SeenInfo(const wxString& text, int* seen) {
    return ExpectSeen(text, "Information", wxICON_INFORMATION, seen);
}

// One line of the simulator's front-panel log: "fpc <ns> <device> <peer-port> <event...>".
struct SimEvent {
    std::string device;
    unsigned peerPort = 0;
    std::string event;
};

class Simulator {
public:
    // One device per entry, at Address(2), Address(3), ...: the extra "display.*" lines.
    bool Start(const std::vector<std::string>& deviceLines, std::string& error) {
        const char* sim = std::getenv("CHRONEX_SIM");
        if (!sim || !*sim) {
            error = "CHRONEX_SIM is not set";
            return false;
        }
        m_log = m_dir.File("display.log");
        std::string config;
        for (size_t i = 0; i < deviceLines.size(); ++i) {
            config += "[device]\naddress = " + Address(int(i) + 2) + "\nports = display\ndisplay_port = 10000\n";
            config += "display.log = " + m_log + "\n" + deviceLines[i];
        }
        const std::string path = m_dir.File("sim.conf");
        qtntest::WriteTextFile(path, config);
        return m_process.Start({sim, "--no-mdns", "--config", path}, "ready", 10000, error);
    }

    std::vector<SimEvent> Events(const std::string& device = "") const {
        std::vector<SimEvent> out;
        for (const std::string& line : qtntest::ReadLines(m_log)) {
            const std::vector<std::string> w = qtntest::Split(line);
            if (w.size() < 5 || w[0] != "fpc") continue;
            SimEvent e;
            e.device = w[2];
            e.peerPort = unsigned(std::stoul(w[3]));
            for (size_t i = 4; i < w.size(); ++i) e.event += (i > 4 ? " " : "") + w[i];
            if (device.empty() || e.device == device) out.push_back(e);
        }
        return out;
    }
    // The events of one device that start with `prefix`, e.g. "key " or "attention ".
    std::vector<std::string> EventsStarting(const std::string& device, const std::string& prefix) const {
        std::vector<std::string> out;
        for (const SimEvent& e : Events(device)) {
            if (e.event.compare(0, prefix.size(), prefix) == 0) out.push_back(e.event);
        }
        return out;
    }
    bool WaitForEvent(const std::string& device, const std::string& event, int timeoutMs = 5000) const {
        return qtntest::WaitFor(
            [&] {
                for (const SimEvent& e : Events(device)) {
                    if (e.event == event) return true;
                }
                return false;
            },
            timeoutMs);
    }
    // The session id the device gave in its (last) login answer.
    unsigned long SessionOf(const std::string& device) const {
        unsigned long id = 0;
        for (const std::string& e : EventsStarting(device, "login-ok session=")) {
            id = std::stoul(e.substr(std::string("login-ok session=").size()));
        }
        return id;
    }

private:
    qtntest::TempDir m_dir;
    std::string m_log;
    qtntest::ChildProcess m_process;
};

// The client window's controls, driven through the events a user's action raises.
class Driver {
public:
    explicit Driver(QualternFPCRemoteClient* w) : m_w(w) {}

    void Fill(const wxString& host, const wxString& port = "10000") {
        m_w->m_hostCtrl->SetValue(host);
        m_w->m_portCtrl->SetValue(port);
    }
    void ClickConnect() {
        wxWindow* button = m_w->FindWindow(ID_CONNECT_BUTTON);
        ASSERT_NE(nullptr, button);
        wxCommandEvent ev(wxEVT_BUTTON, ID_CONNECT_BUTTON);
        ev.SetEventObject(button);
        button->ProcessWindowEvent(ev);
    }
    void EnterIn(wxTextCtrl* field) {
        wxCommandEvent ev(wxEVT_TEXT_ENTER, field->GetId());
        ev.SetEventObject(field);
        ev.SetString(field->GetValue());
        field->ProcessWindowEvent(ev);
    }
    // Clicks a check box: its value flips, then its click event.
    void Click(wxCheckBox* box) {
        box->SetValue(!box->GetValue());
        wxCommandEvent ev(wxEVT_CHECKBOX, box->GetId());
        ev.SetEventObject(box);
        ev.SetInt(box->GetValue() ? 1 : 0);
        box->ProcessWindowEvent(ev);
    }
    void Key(int keyCode) {
        wxKeyEvent ev(wxEVT_CHAR);
        ev.m_keyCode = keyCode;
        ev.m_uniChar = keyCode < WXK_START ? wxChar(keyCode) : wxChar(0);
        ev.SetEventObject(m_w->m_keyCtrl);
        ev.SetId(m_w->m_keyCtrl->GetId());
        m_w->m_keyCtrl->ProcessWindowEvent(ev);
    }
    void ClickDisplay() {
        wxMouseEvent ev(wxEVT_LEFT_DOWN);
        ev.SetEventObject(m_w->m_displayText);
        m_w->m_displayText->ProcessWindowEvent(ev);
    }
    void SelectRow(int row) {
        wxDataViewListCtrl* list = m_w->m_connectionList;
        const wxDataViewItem item = list->RowToItem(row);
        list->SelectRow(unsigned(row));
        wxDataViewEvent ev(wxEVT_DATAVIEW_SELECTION_CHANGED, list, item);
        list->ProcessWindowEvent(ev);
    }
    // Unticks "Open/Show" of a row as a click on it does.
    void UntickRow(int row) { m_w->m_connectionList->SetToggleValue(false, unsigned(row), 0); }

    int Rows() const { return m_w->m_connectionList->GetItemCount(); }
    wxString Cell(int row, int column) const { return m_w->m_connectionList->GetTextValue(unsigned(row), unsigned(column)); }
    bool Ticked(int row) const { return m_w->m_connectionList->GetToggleValue(unsigned(row), 0); }
    wxString Display() const { return m_w->m_displayText->GetLabelText(); }
    bool WaitForDisplay(const wxString& text, int timeoutMs = 5000) const {
        return qtntest::WaitFor([&] { return Display() == text; }, timeoutMs);
    }
    bool WaitForRows(int rows, int timeoutMs = 5000) const {
        return qtntest::WaitFor([&] { return Rows() == rows; }, timeoutMs);
    }

private:
    QualternFPCRemoteClient* m_w;
};

}  // namespace remotetest
