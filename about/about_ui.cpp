/*
 * Opens the About dialog modally over the main frame and destroys it once the user closes it.
 */
#include "app/frame_qtn_lan_status.h"

#include "about/dialog_about_ui.h"

void frame_qtn_lan_status::OnAbout(wxCommandEvent& event) {
    dialog_about* dialog = new dialog_about(this, ID_DIALOG_ABOUT, _("Qualtern CHRONEX Discovery - About"),
                                            wxDefaultPosition, wxSize(400, 300), SYMBOL_DIALOG_ABOUT_STYLE);
    dialog->ShowModal();
    dialog->Destroy();
}
