// The line codec of the device file (~/.<application name>.devices). No window code.
//
// A device is one line "DEVICE " + address + "=" + description text, in UTF-8, ended by a
// line feed. The description text holds one length character per entry, and lengths 10
// and 13 are line breaks; values may hold line breaks too, and an address may hold "="
// or "DEVICE ". A device whose plain line would not read back intact is written in an
// escaped form instead: the prefix "DEVICE% ", then address and text with "%" written
// as "%25", line feed as "%0A", carriage return as "%0D" and, in the address only, "="
// as "%3D". Readers of the plain form skip such lines (they do not begin with
// "DEVICE "), so an older reader loses that device rather than reading a wrong one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

namespace qtn {

extern const char* const DEVICE_LINE_PREFIX;          // "DEVICE "
extern const char* const DEVICE_LINE_ESCAPED_PREFIX;  // "DEVICE% "

struct DeviceFileEntry {
    wxString address;
    wxString text;
};

// The device line (without its line feed) for an address and a description text.
wxString FormatDeviceLine(const wxString& address, const wxString& text);

// Reads one line (without its line break). False when it is not a device line.
// Plain lines: the address is the rest after the prefix up to its first "=" with every
// further "DEVICE " removed, the text everything after that "="; without "=", the whole
// rest is both address and text.
bool ParseDeviceLine(const wxString& line, DeviceFileEntry& out);

// The whole file for these devices: UTF-8, each line ended by a line feed.
std::string EncodeDeviceFile(const std::vector<DeviceFileEntry>& devices);

// Every device line of a file, in file order. A UTF-8 byte-order mark is skipped; lines
// end at a line feed, a carriage return right before it belongs to the line break; a
// line that is not valid UTF-8 is read as ISO 8859-1, one character per byte.
std::vector<DeviceFileEntry> ParseDeviceFile(const uint8_t* data, size_t size);

// UTF-8 for every code point up to U+10FFFF, surrogates included, so that any text a
// string can hold reads back the same; larger values become U+FFFD.
std::string EncodeUtf8(const wxString& text);
// The reverse; false on malformed, overlong or truncated sequences.
bool DecodeUtf8(const uint8_t* data, size_t size, wxString& out);

}  // namespace qtn
