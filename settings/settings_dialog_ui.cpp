#include "app/frame_qtn_lan_status.h"

#include "settings/dialog_user_settings_ui.h"

void frame_qtn_lan_status::OnSettings(wxCommandEvent& event) {
    {
        dialog_user_settings dialog(this, ID_DIALOG_USER_SETTINGS, SYMBOL_DIALOG_USER_SETTINGS_TITLE,
                                    wxDefaultPosition, wxSize(400, 300));
        dialog.ShowModal();
    }
    // The dialog has written the file on every Save; closing without one changes nothing,
    // and reading it again is harmless.
    LoadUserConfiguration();
    StartTimer();
}
