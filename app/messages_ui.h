// Every message the user sees goes through here: a modal message box parented to the
// window concerned, with the captions and icons the program uses throughout.
#pragma once

#include <wx/string.h>

class wxWindow;

namespace qtn {

int ShowMessage(wxWindow* parent, const wxString& text, const wxString& caption, long style);
void ShowInfo(wxWindow* parent, const wxString& text);   // "Information", OK
void ShowError(wxWindow* parent, const wxString& text);  // "Error", OK
bool AskQuestion(wxWindow* parent, const wxString& text);  // "Question", Yes/No; true on Yes

}  // namespace qtn
