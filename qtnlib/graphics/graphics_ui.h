// The built-in pictures, compiled into the program.
#pragma once

#include <wx/bitmap.h>
#include <wx/icon.h>

namespace qtn {

// Resource key of the application icon.
extern const char* const APP_ICON_KEY;  // "qtnlib/graphics/qualtern_icon.xpm"

// index 0: default device, 1-6: the model images in token order (any other index gives the
// default device); large: 64 x 45, else 32 x 23. Every picture has a mask.
wxBitmap DeviceBitmap(int index, bool large);
wxBitmap GreenDotBitmap();  // 32 x 23
wxBitmap RedDotBitmap();    // 32 x 23
wxIcon AppIcon();           // 32 x 32

}  // namespace qtn
