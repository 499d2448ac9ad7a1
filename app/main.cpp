/*
 * Entry point: wxIMPLEMENT_APP has the toolkit create and run app.
 */
#include "app/app_ui.h"

wxIMPLEMENT_APP(app);
