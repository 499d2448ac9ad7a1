/*
 * Declares the application class and, via wxDECLARE_APP, its wxGetApp accessor.
 */
#pragma once

#include <wx/app.h>

class app : public wxApp {
    wxDECLARE_CLASS(app);
    wxDECLARE_EVENT_TABLE();

public:
    app();
    void Init();
    bool OnInit() override;
    int OnExit() override;
};

wxDECLARE_APP(app);
