/*
 * Opens or reuses the remote-display client window for a device, as a method of the LAN status
 * frame. It looks among the frame's own children for a live client window with the client's window
 * name, brings it forward or creates and shows a new one, then fills its host and port fields from
 * the device record and may tick the attention box. Nothing connects here; the user still presses
 * Connect.
 */
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include "app/frame_qtn_lan_status.h"
#include "remote/remote_client_ui.h"

bool frame_qtn_lan_status::ShowFpcRemoteDisplay(const QTN_DEVICE* device, bool invokeAttention) {
    if (!device) return false;
    // One client window, found again by its name among this window's own; one that was
    // closed and only waits to be deleted does not count.
    QualternFPCRemoteClient* client = nullptr;
    for (wxWindow* child : GetChildren()) {
        auto* candidate = dynamic_cast<QualternFPCRemoteClient*>(child);
        if (candidate && candidate->GetName() == QUALTERN_FPC_REMOTE_DISPLAY_NAME && !candidate->IsBeingDeleted() &&
            !(wxTheApp && wxTheApp->IsScheduledForDestruction(candidate))) {
            client = candidate;
            break;
        }
    }
    if (client) {
        client->Raise();
    } else {
        client = new QualternFPCRemoteClient(this, ID_REMOTE_CLIENT, SYMBOL_QUALTERNFPCREMOTECLIENT_TITLE,
                                             SYMBOL_QUALTERNFPCREMOTECLIENT_POSITION,
                                             SYMBOL_QUALTERNFPCREMOTECLIENT_SIZE,
                                             SYMBOL_QUALTERNFPCREMOTECLIENT_STYLE);
        client->Show();
    }
    client->m_hostCtrl->SetValue(device->m_address);
    // The text "n/a" is replaced by the default port written in decimal; any other port text is
    // copied as it stands and is checked only when the user connects.
    client->m_portCtrl->SetValue(device->m_remoteDisplayPort == "n/a"
                                     ? wxString::Format("%d", static_cast<int>(qtn::REMOTE_DEFAULT_PORT))
                                     : device->m_remoteDisplayPort);
    // Only ever switches the box on, so false leaves a reused window's earlier choice in place.
    if (invokeAttention) client->m_invokeAttentionCheck->SetValue(true);
    return true;
}
