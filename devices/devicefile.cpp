/*
 * Reads and writes the device file, one device per line as "DEVICE address=text" in UTF-8.
 * FormatDeviceLine uses the plain form when it would parse back unchanged and otherwise the
 * "DEVICE% " form with percent escapes; ParseDeviceLine accepts both. EncodeDeviceFile joins the
 * formatted lines with line feeds. ParseDeviceFile skips a leading byte-order mark, splits at line
 * feeds, drops a trailing carriage return, decodes each line and keeps only those that parse. All
 * byte access goes through ByteWriter and ByteReader.
 */
#include "devices/devicefile.h"

#include "qtnlib/bytes.h"

namespace qtn {

const char* const DEVICE_LINE_PREFIX = "DEVICE ";
const char* const DEVICE_LINE_ESCAPED_PREFIX = "DEVICE% ";

namespace {

bool HasLineBreak(const wxString& s) { return s.find('\n') != wxString::npos || s.find('\r') != wxString::npos; }

// '%' is always escaped so decoding stays unambiguous. '=' is escaped only in the address, because
// parsing splits at the first '=' and later ones belong to the text: address "a=b" becomes
// "a%3Db".
wxString Escape(const wxString& s, bool address) {
    wxString out;
    out.reserve(s.length());
    for (wxUniChar c : s) {
        if (c == '%')
            out += "%25";
        else if (c == '\n')
            out += "%0A";
        else if (c == '\r')
            out += "%0D";
        else if (address && c == '=')
            out += "%3D";
        else
            out += c;
    }
    return out;
}

// Value of one hex digit in either case, or -1 for any other character.
int HexValue(wxUniChar c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c.GetValue() - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c.GetValue() - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c.GetValue() - 'A' + 10);
    return -1;
}

// A "%" not followed by two hex digits is kept as it is.
wxString Unescape(const wxString& s) {
    wxString out;
    out.reserve(s.length());
    const size_t len = s.length();
    for (size_t i = 0; i < len; ++i) {
        // Both digits must lie inside the string: "%25" becomes '%', while a trailing "%2" or
        // "%zz" is copied literally.
        if (s[i] == '%' && i + 2 < len) {
            const int hi = HexValue(s[i + 1]);
            const int lo = HexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += wxUniChar(static_cast<unsigned>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Without an '=' the whole remainder becomes both address and text: "DEVICE host" gives "host"
// twice.
void SplitAtFirstEquals(const wxString& rest, wxString& address, wxString& text) {
    const size_t eq = rest.find('=');
    if (eq == wxString::npos) {
        address = rest;
        text = rest;
    } else {
        address = rest.substr(0, eq);
        text = rest.substr(eq + 1);
    }
}

// Code points above 0x10FFFF become U+FFFD. Example: 0xE9 gives C3 A9. Returns false as soon as a
// write fails.
bool AppendUtf8(ByteWriter& w, uint32_t cp) {
    if (cp > 0x10FFFF) cp = 0xFFFD;
    if (cp < 0x80) return w.WriteU8(static_cast<uint8_t>(cp));
    if (cp < 0x800)
        return w.WriteU8(static_cast<uint8_t>(0xC0 | (cp >> 6))) && w.WriteU8(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
    if (cp < 0x10000)
        return w.WriteU8(static_cast<uint8_t>(0xE0 | (cp >> 12))) &&
               w.WriteU8(static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F))) &&
               w.WriteU8(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
    return w.WriteU8(static_cast<uint8_t>(0xF0 | (cp >> 18))) &&
           w.WriteU8(static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F))) &&
           w.WriteU8(static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F))) &&
           w.WriteU8(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
}

}  // namespace

wxString FormatDeviceLine(const wxString& address, const wxString& text) {
    // The plain form is used only when parsing returns the same values: no line breaks anywhere,
    // no '=' in the address, and no "DEVICE " inside the address, which ParseDeviceLine strips.
    const bool plainReadsBack = !HasLineBreak(address) && !HasLineBreak(text) &&
                                address.find('=') == wxString::npos &&
                                address.find(DEVICE_LINE_PREFIX) == wxString::npos;
    if (plainReadsBack) return DEVICE_LINE_PREFIX + address + "=" + text;
    return DEVICE_LINE_ESCAPED_PREFIX + Escape(address, true) + "=" + Escape(text, false);
}

bool ParseDeviceLine(const wxString& line, DeviceFileEntry& out) {
    wxString rest;
    // Splits before unescaping, so an escaped "%3D" stays part of the address.
    if (line.StartsWith(DEVICE_LINE_ESCAPED_PREFIX, &rest)) {
        wxString address, text;
        SplitAtFirstEquals(rest, address, text);
        out.address = Unescape(address);
        out.text = Unescape(text);
        return true;
    }
    if (line.StartsWith(DEVICE_LINE_PREFIX, &rest)) {
        SplitAtFirstEquals(rest, out.address, out.text);
        // Removes every "DEVICE " inside a plain address, which is why FormatDeviceLine escapes
        // such addresses.
        out.address.Replace(DEVICE_LINE_PREFIX, "", true);
        return true;
    }
    return false;
}

std::string EncodeUtf8(const wxString& text) {
    ByteWriter w;
    for (wxUniChar c : text) AppendUtf8(w, static_cast<uint32_t>(c.GetValue()));
    const std::vector<uint8_t>& b = w.Bytes();
    return std::string(b.begin(), b.end());
}

// Strict decoder: it rejects stray continuation bytes, leads of five or more bytes, truncated
// sequences, overlong forms (C0 80 gives 0, which is below min 0x80) and values past 0x10FFFF. On
// failure out is left untouched.
bool DecodeUtf8(const uint8_t* data, size_t size, wxString& out) {
    ByteReader r(data, size);
    wxString s;
    s.reserve(size);
    uint8_t b0 = 0;
    while (r.ReadU8(b0)) {
        uint32_t cp = 0;
        size_t more = 0;
        uint32_t min = 0;
        if (b0 < 0x80) {
            s += wxUniChar(static_cast<unsigned>(b0));
            continue;
        } else if ((b0 & 0xE0) == 0xC0) {
            cp = b0 & 0x1F;
            more = 1;
            min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            cp = b0 & 0x0F;
            more = 2;
            min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            cp = b0 & 0x07;
            more = 3;
            min = 0x10000;
        } else {
            return false;
        }
        for (size_t i = 0; i < more; ++i) {
            uint8_t b = 0;
            if (!r.ReadU8(b) || (b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF) return false;
        s += wxUniChar(static_cast<unsigned>(cp));
    }
    out = s;
    return true;
}

std::string EncodeDeviceFile(const std::vector<DeviceFileEntry>& devices) {
    std::string bytes;
    for (const DeviceFileEntry& d : devices) {
        bytes += EncodeUtf8(FormatDeviceLine(d.address, d.text));
        bytes += '\n';
    }
    return bytes;
}

std::vector<DeviceFileEntry> ParseDeviceFile(const uint8_t* data, size_t size) {
    std::vector<DeviceFileEntry> out;
    ByteReader file(data, size);
    static const uint8_t BOM[3] = {0xEF, 0xBB, 0xBF};
    uint8_t b0 = 0, b1 = 0, b2 = 0;
    // The byte-order mark is recognised only at the very start; all three bytes must be present
    // and match.
    if (file.PeekU8At(0, b0) && file.PeekU8At(1, b1) && file.PeekU8At(2, b2) && b0 == BOM[0] && b1 == BOM[1] &&
        b2 == BOM[2])
        file.Skip(3);
    while (!file.Empty()) {
        // The line runs up to the next line feed or the end of the data.
        const size_t start = file.Position();
        size_t len = 0;
        uint8_t c = 0;
        while (file.PeekU8At(start + len, c) && c != '\n') ++len;
        ByteReader line;
        file.ReadChild(len, line);
        file.Skip(1);  // the line feed; fails harmlessly at the end of the data
        size_t textLen = line.Size();
        // For CRLF files, one '\r' before the line feed is dropped.
        if (textLen > 0 && line.PeekU8At(textLen - 1, c) && c == '\r') --textLen;

        wxString text;
        // Invalid UTF-8 falls back to one character per byte value, so a line is not dropped
        // because of its encoding.
        if (!DecodeUtf8(line.Data(), textLen, text)) {
            text.clear();
            uint8_t b = 0;
            for (size_t i = 0; i < textLen && line.PeekU8At(i, b); ++i) text += wxUniChar(static_cast<unsigned>(b));
        }
        DeviceFileEntry entry;
        // Lines with neither prefix, including empty ones, are skipped; empty data gives an empty
        // vector.
        if (ParseDeviceLine(text, entry)) out.push_back(entry);
    }
    return out;
}

}  // namespace qtn
