/*
 * Thin wrappers over a modal wxMessageDialog. ShowMessage builds the dialog, runs it and returns
 * the pressed button's id, and the helpers fix the caption and style.
 */
#include "app/messages_ui.h"

#include <wx/msgdlg.h>

namespace qtn {

int ShowMessage(wxWindow* parent, const wxString& text, const wxString& caption, long style) {
    wxMessageDialog dlg(parent, text, caption, style);
    return dlg.ShowModal();
}

void ShowInfo(wxWindow* parent, const wxString& text) {
    ShowMessage(parent, text, _("Information"), wxOK | wxICON_INFORMATION);
}

void ShowError(wxWindow* parent, const wxString& text) {
    ShowMessage(parent, text, _("Error"), wxOK | wxICON_ERROR);
}

bool AskQuestion(wxWindow* parent, const wxString& text) {
    // Any result other than wxID_YES reads as false.
    return ShowMessage(parent, text, _("Question"), wxYES_NO | wxICON_QUESTION) == wxID_YES;
}

}  // namespace qtn
