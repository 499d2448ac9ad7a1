#include "app/frame_qtn_lan_status.h"

#include "app/messages_ui.h"
#include "settings/user_settings.h"

void frame_qtn_lan_status::LoadUserConfiguration() {
    // The settings object writes the file when it goes out of scope; that save sets
    // FirstBoot, so the first-start notice appears only once.
    qtnLanstatusUserSettings settings(true);
    if (settings.m_firstBoot == 0) {
        qtn::ShowInfo(this, _("This is the first start of Qualtern CHRONEX Discovery.\r\n"
                              "Check 'Settings->User Settings' for personal configuration."));
    }
    m_sshToolPath = settings.m_sshToolPath;
    m_browserToolPath = settings.m_browserToolPath;
    m_sshUsername = settings.m_sshUsername;
    // The window keeps the timeouts in 16 bits; larger values wrap around.
    m_findServicesTimeout = static_cast<wxUint16>(settings.m_findServicesTimeout);
    m_findProtocolsTimeout = static_cast<wxUint16>(settings.m_findProtocolsTimeout);
    // Only -1 or a period the timer can take reaches the window.
    m_autorefreshInterval = qtn::EffectiveAutorefreshSeconds(settings.m_autorefreshInterval);
    m_useDefaults = settings.m_useDefaults ? 1 : 0;
    m_initialSearch = settings.m_initialSearch;
    m_leftDoubleClickAction = settings.m_leftDoubleClickAction;
}

void frame_qtn_lan_status::OnDeleteConfig(wxCommandEvent& event) {
    // The window's copies, its timer and the device file stay as they are; the next
    // settings object starts from the defaults.
    if (!qtn::DeleteSettingsFile()) {
        qtn::ShowError(this, _("Could not delete configuration"));
        return;
    }
    qtn::ShowInfo(this, _("Configuration successfully deleted"));
}

