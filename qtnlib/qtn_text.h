// Conversions between texts and the 8-bit forms the front-panel protocol carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <wx/string.h>

namespace qtn {

// The text in the local multibyte encoding (UTF-8 on a UTF-8 desktop), every byte of it.
// False when the encoding cannot hold one of its characters: sending a shortened or
// empty name instead would log in with the wrong credentials.
bool ToLocalBytes(const wxString& text, std::string& out);

// Bytes in the local multibyte encoding; empty when they are not valid in it.
wxString FromLocalBytes(const char* data, size_t size);

// One character per byte (ISO 8859-1): the device's display characters arrive unchanged
// whatever the local encoding is.
wxString FromLatin1(const uint8_t* data, size_t size);

// Overwrites the bytes before the string lets them go.
void CleanseString(std::string& s);

}  // namespace qtn
