// Placeholder pictures until the drawn ones land.
#include "qtnlib/graphics/graphics_ui.h"

#include <wx/image.h>

namespace qtn {

const char* const APP_ICON_KEY = "qtnlib/graphics/qualtern_icon.xpm";

static wxBitmap Filled(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
    wxImage img(w, h);
    img.SetRGB(wxRect(0, 0, w, h), r, g, b);
    return wxBitmap(img);
}

wxBitmap DeviceBitmap(int index, bool large) {
    return large ? Filled(64, 45, 40 * index, 80, 120) : Filled(32, 23, 40 * index, 80, 120);
}
wxBitmap GreenDotBitmap() { return Filled(32, 23, 0, 200, 0); }
wxBitmap RedDotBitmap() { return Filled(32, 23, 200, 0, 0); }
wxIcon AppIcon() {
    wxIcon icon;
    icon.CopyFromBitmap(Filled(32, 32, 0, 60, 140));
    return icon;
}

}  // namespace qtn
