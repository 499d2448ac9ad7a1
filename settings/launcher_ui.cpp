#include "app/frame_qtn_lan_status.h"

#include <wx/utils.h>

#include "app/messages_ui.h"
#include "settings/launcher.h"

void frame_qtn_lan_status::OnTryConnectRemoteDisplay(wxCommandEvent& event) {
    // An index left over from a deletion names no device: nothing to connect to.
    if (m_selectedItem < 0 || static_cast<size_t>(m_selectedItem) >= m_devices.GetCount()) return;
    QTN_DEVICE* device = m_devices[m_selectedItem];

    qtn::LaunchInput input;
    input.sshTemplate = m_sshToolPath;
    input.browserTemplate = m_browserToolPath;
    input.sshUsername = m_sshUsername;
    // Probes never change the address, so it is read without the device lock.
    input.host = device->m_address;

    const qtn::LaunchPlan plan = qtn::PlanLaunch(event.GetId(), input);
    switch (plan.kind) {
        case qtn::LaunchPlan::RUN_COMMAND:
            // Started without a shell and without waiting; a program that cannot be
            // started is the toolkit's to report.
            wxExecute(plan.text, wxEXEC_ASYNC);
            break;
        case qtn::LaunchPlan::OPEN_REMOTE_DISPLAY:
            ShowFpcRemoteDisplay(device, plan.invokeAttention);
            break;
        case qtn::LaunchPlan::INFORMATION:
            qtn::ShowInfo(this, plan.text);
            break;
        case qtn::LaunchPlan::REFUSED:
            qtn::ShowError(this, plan.text);
            break;
        case qtn::LaunchPlan::NOTHING:
            break;
    }
}
