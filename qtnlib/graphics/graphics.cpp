// The built-in pictures. The XPM files are drawn by draw_pictures.py beside them and
// committed; the build only compiles them in.
#include "qtnlib/graphics/graphics_ui.h"

#include "qtnlib/graphics/device_default_32.xpm"
#include "qtnlib/graphics/device_default_64.xpm"
#include "qtnlib/graphics/device_dune_32.xpm"
#include "qtnlib/graphics/device_dune_64.xpm"
#include "qtnlib/graphics/device_ibex_32.xpm"
#include "qtnlib/graphics/device_ibex_64.xpm"
#include "qtnlib/graphics/device_lynx_32.xpm"
#include "qtnlib/graphics/device_lynx_64.xpm"
#include "qtnlib/graphics/device_opal_32.xpm"
#include "qtnlib/graphics/device_opal_64.xpm"
#include "qtnlib/graphics/device_orca_32.xpm"
#include "qtnlib/graphics/device_orca_64.xpm"
#include "qtnlib/graphics/device_puma_32.xpm"
#include "qtnlib/graphics/device_puma_64.xpm"
#include "qtnlib/graphics/greendot_32.xpm"
#include "qtnlib/graphics/qualtern_icon.xpm"
#include "qtnlib/graphics/reddot_32.xpm"

namespace qtn {

const char* const APP_ICON_KEY = "qtnlib/graphics/qualtern_icon.xpm";

namespace {

// Same order as the image lists: the default device, then the model tokens
// "orca", "lynx", "puma", "ibex", "dune", "opal".
const char* const* const SMALL_DEVICES[] = {
    device_default_32_xpm, device_orca_32_xpm, device_lynx_32_xpm, device_puma_32_xpm,
    device_ibex_32_xpm,    device_dune_32_xpm, device_opal_32_xpm,
};
const char* const* const LARGE_DEVICES[] = {
    device_default_64_xpm, device_orca_64_xpm, device_lynx_64_xpm, device_puma_64_xpm,
    device_ibex_64_xpm,    device_dune_64_xpm, device_opal_64_xpm,
};
constexpr int DEVICE_PICTURES = sizeof(SMALL_DEVICES) / sizeof(SMALL_DEVICES[0]);
static_assert(DEVICE_PICTURES == sizeof(LARGE_DEVICES) / sizeof(LARGE_DEVICES[0]), "one large per small picture");

}  // namespace

wxBitmap DeviceBitmap(int index, bool large) {
    // An index without a picture of its own shows the default device.
    if (index < 0 || index >= DEVICE_PICTURES) index = 0;
    return wxBitmap(large ? LARGE_DEVICES[index] : SMALL_DEVICES[index]);
}

wxBitmap GreenDotBitmap() { return wxBitmap(greendot_32_xpm); }

wxBitmap RedDotBitmap() { return wxBitmap(reddot_32_xpm); }

wxIcon AppIcon() { return wxIcon(qualtern_icon_xpm); }

}  // namespace qtn
