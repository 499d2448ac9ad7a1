/*
 * Application object: OnInit sets up sockets and image decoders, then creates and shows the main
 * frame; returning true keeps the event loop running.
 */
#include "app/app_ui.h"

#include <wx/image.h>
#include <wx/socket.h>

#include "app/frame_qtn_lan_status.h"

wxIMPLEMENT_CLASS(app, wxApp);

wxBEGIN_EVENT_TABLE(app, wxApp)
wxEND_EVENT_TABLE()

app::app() { Init(); }

void app::Init() {}

bool app::OnInit() {
    // Probe threads use sockets; the socket layer must be set up on the main thread.
    wxSocketBase::Initialize();
    // Registers XPM, PNG, JPEG and GIF decoders so images in those formats can load.
    wxImage::AddHandler(new wxXPMHandler);
    wxImage::AddHandler(new wxPNGHandler);
    wxImage::AddHandler(new wxJPEGHandler);
    wxImage::AddHandler(new wxGIFHandler);
    frame_qtn_lan_status* mainWindow =
        new frame_qtn_lan_status(nullptr, ID_FRAME_QTN_LAN_STATUS, _("Qualtern CHRONEX Discovery"),
                                 wxDefaultPosition, wxSize(800, 500), SYMBOL_FRAME_QTN_LAN_STATUS_STYLE);
    mainWindow->Show(true);
    return true;
}

int app::OnExit() { return wxApp::OnExit(); }
