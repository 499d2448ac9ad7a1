// The main window opening the remote client for a device: one client window, raised and
// refilled, and a fresh one after it was closed.
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "app/frame_qtn_lan_status.h"
#include "remote/remote_client_ui.h"
#include "tests/support/gui_harness.h"

namespace {

// Each test gets a shown main window whose settings file turns the search at start-up off.
// TearDown destroys that window and waits until it has left wxTopLevelWindows, so no frame or
// client window is carried into the next test.
class OpenRemote : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings are written before the frame is constructed, so the new frame starts with
        // InitialSearch=0.
        qtntest::WriteSettings("InitialSearch=0\n");
        m_frame = new frame_qtn_lan_status(nullptr);
        m_frame->Show();
        qtntest::Pump();
    }
    void TearDown() override {
        // wxWidgets destroys top-level windows later, in idle time, so Destroy alone does not
        // remove the frame; the wait below polls for that.
        m_frame->Destroy();
        // The pointer is copied so the lambda only compares an address and never dereferences a
        // frame that may already be gone.
        frame_qtn_lan_status* f = m_frame;
        EXPECT_TRUE(qtntest::WaitFor([f] { return wxTopLevelWindows.Find(f) == nullptr; }));
    }

    // Only the address and the remote display port are set; every other field keeps its default.
    static QTN_DEVICE Device(const wxString& address, const wxString& port) {
        QTN_DEVICE d;
        d.m_address = address;
        d.m_remoteDisplayPort = port;
        return d;
    }
    // Windows that Close has sent into deferred destruction are still top-level for a while; both
    // checks leave them out. A closed client therefore no longer counts, which is what
    // ClosedWindowIsMadeAnewNextTime relies on.
    std::vector<QualternFPCRemoteClient*> Clients() const {
        std::vector<QualternFPCRemoteClient*> out;
        for (wxWindow* w : wxTopLevelWindows) {
            auto* c = dynamic_cast<QualternFPCRemoteClient*>(w);
            if (c && !c->IsBeingDeleted() && !wxTheApp->IsScheduledForDestruction(c)) out.push_back(c);
        }
        return out;
    }
    // With no client the expectation fails and nullptr is returned, so callers can ASSERT_NE
    // before dereferencing. With more than one, the first is returned.
    QualternFPCRemoteClient* OnlyClient() const {
        const auto clients = Clients();
        EXPECT_EQ(1u, clients.size());
        return clients.empty() ? nullptr : clients.front();
    }
    // The launcher's way in: the pop-up or double-click command for the device at `index`.
    void Command(int index, int action) {
        // The selection is set first because the handler reads m_selectedItem, as it would after a
        // pop-up menu or a double-click on that row.
        m_frame->m_selectedItem = index;
        wxCommandEvent ev(wxEVT_MENU, action);
        ev.SetEventObject(m_frame);
        m_frame->OnTryConnectRemoteDisplay(ev);
    }

    frame_qtn_lan_status* m_frame = nullptr;
};

}  // namespace

TEST_F(OpenRemote, OneWindowRaisedAndRefilledForTheLatestDevice) {
    const QTN_DEVICE first = Device("127.0.0.2", "10001");
    const QTN_DEVICE second = Device("127.0.0.3", "10002");
    ASSERT_TRUE(m_frame->ShowFpcRemoteDisplay(&first, false));
    QualternFPCRemoteClient* client = OnlyClient();
    ASSERT_NE(nullptr, client);
    EXPECT_TRUE(client->IsShown());
    EXPECT_EQ(m_frame, client->GetParent());
    EXPECT_EQ(ID_REMOTE_CLIENT, client->GetId());
    EXPECT_EQ("127.0.0.2", client->m_hostCtrl->GetValue());
    EXPECT_EQ("10001", client->m_portCtrl->GetValue());
    // The client can be resized and closed, but has no minimise or maximise box.
    const long style = client->GetWindowStyleFlag();
    EXPECT_FALSE(style & wxMINIMIZE_BOX);
    EXPECT_FALSE(style & wxMAXIMIZE_BOX);
    EXPECT_TRUE(style & wxRESIZE_BORDER);
    EXPECT_TRUE(style & wxCLOSE_BOX);

    client->m_userCtrl->SetValue("operator");  // typed by the user, kept on raising
    // The same window is reused: host and port are replaced by the second device's values, while
    // the user field keeps what was typed.
    ASSERT_TRUE(m_frame->ShowFpcRemoteDisplay(&second, false));
    EXPECT_EQ(client, OnlyClient());
    EXPECT_EQ("127.0.0.3", client->m_hostCtrl->GetValue());
    EXPECT_EQ("10002", client->m_portCtrl->GetValue());
    EXPECT_EQ("operator", client->m_userCtrl->GetValue());
}

// A port that is not a number, here "n/a", is shown as 10000.
TEST_F(OpenRemote, UnknownPortGivesTheDefault) {
    const QTN_DEVICE device = Device("127.0.0.2", "n/a");
    ASSERT_TRUE(m_frame->ShowFpcRemoteDisplay(&device, false));
    EXPECT_EQ("10000", OnlyClient()->m_portCtrl->GetValue());
}

// true ticks the attention box. A later false does not untick it; it leaves the box as it was.
TEST_F(OpenRemote, AttentionFlagTicksTheBoxAndThePlainOneLeavesIt) {
    const QTN_DEVICE device = Device("127.0.0.2", "10000");
    ASSERT_TRUE(m_frame->ShowFpcRemoteDisplay(&device, false));
    EXPECT_FALSE(OnlyClient()->m_invokeAttentionCheck->GetValue());
    ASSERT_TRUE(m_frame->ShowFpcRemoteDisplay(&device, true));
    EXPECT_TRUE(OnlyClient()->m_invokeAttentionCheck->GetValue());
    ASSERT_TRUE(m_frame->ShowFpcRemoteDisplay(&device, false));
    EXPECT_TRUE(OnlyClient()->m_invokeAttentionCheck->GetValue()) << "left as it was";
}

TEST_F(OpenRemote, NoDeviceNoWindow) {
    // Without a device the call fails and no client window is created.
    EXPECT_FALSE(m_frame->ShowFpcRemoteDisplay(nullptr, true));
    EXPECT_TRUE(Clients().empty());
}

TEST_F(OpenRemote, ClosedWindowIsMadeAnewNextTime) {
    const QTN_DEVICE device = Device("127.0.0.2", "10000");
    ASSERT_TRUE(m_frame->ShowFpcRemoteDisplay(&device, true));
    QualternFPCRemoteClient* client = OnlyClient();
    ASSERT_NE(nullptr, client);
    // Close schedules the window for deferred destruction. It is still top-level, but Clients() no
    // longer counts it.
    client->Close();
    // Asked again before the closed window is gone: a new one all the same.
    ASSERT_TRUE(m_frame->ShowFpcRemoteDisplay(&device, false));
    QualternFPCRemoteClient* fresh = OnlyClient();
    ASSERT_NE(nullptr, fresh);
    EXPECT_NE(client, fresh);
    // The new window follows only this call's flag (false), not the ticked box of the closed one.
    EXPECT_FALSE(fresh->m_invokeAttentionCheck->GetValue());
    EXPECT_EQ("127.0.0.2", fresh->m_hostCtrl->GetValue());
}

TEST_F(OpenRemote, PopupCommandsOpenTheClientForTheSelectedDevice) {
    QTN_DEVICE* a = new QTN_DEVICE(Device("127.0.0.4", "10004"));
    QTN_DEVICE* b = new QTN_DEVICE(Device("127.0.0.5", "n/a"));
    m_frame->m_devices.Add(a);
    m_frame->m_devices.Add(b);
    // The index is taken from the count so it still points at a whatever the list held before.
    // With an empty list, a is at 0 and b at 1.
    const int ia = int(m_frame->m_devices.GetCount()) - 2;
    Command(ia, ID_CONNECT_REMOTE_DISPLAY);
    QualternFPCRemoteClient* client = OnlyClient();
    ASSERT_NE(nullptr, client);
    EXPECT_EQ("127.0.0.4", client->m_hostCtrl->GetValue());
    EXPECT_FALSE(client->m_invokeAttentionCheck->GetValue());
    // The attention command goes through the same handler: it reuses the window, ticks the box and
    // turns b's "n/a" port into 10000.
    Command(ia + 1, ID_INVOKE_ATTENTION);
    EXPECT_EQ(client, OnlyClient());
    EXPECT_EQ("127.0.0.5", client->m_hostCtrl->GetValue());
    EXPECT_EQ("10000", client->m_portCtrl->GetValue());
    EXPECT_TRUE(client->m_invokeAttentionCheck->GetValue());
}

// The client's parent is the frame (see the first test), so destroying the frame also takes the
// client with it.
TEST_F(OpenRemote, ClientGoesWithTheMainWindow) {
    const QTN_DEVICE device = Device("127.0.0.2", "10000");
    ASSERT_TRUE(m_frame->ShowFpcRemoteDisplay(&device, false));
    ASSERT_EQ(1u, Clients().size());
    m_frame->Destroy();
    frame_qtn_lan_status* f = m_frame;
    EXPECT_TRUE(qtntest::WaitFor([f] { return wxTopLevelWindows.Find(f) == nullptr; }));
    EXPECT_TRUE(qtntest::WaitFor([&] { return Clients().empty(); }));
    // A new frame is made so that TearDown has a window to destroy and wait for.
    m_frame = new frame_qtn_lan_status(nullptr);  // for TearDown
}
