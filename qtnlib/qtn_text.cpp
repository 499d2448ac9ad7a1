#include "qtnlib/qtn_text.h"

#include <openssl/crypto.h>

namespace qtn {

bool ToLocalBytes(const wxString& text, std::string& out) {
    CleanseString(out);
    out.clear();
    if (text.empty()) return true;
    const wxScopedCharBuffer buf = text.mb_str(wxConvLibc);
    if (buf.length() == 0) return false;
    out.assign(buf.data(), buf.length());
#if wxUSE_UNICODE_WCHAR
    // A converted copy owned by the buffer: it may be the only other copy of a password.
    // (In a UTF-8 build the buffer can be the string's own storage and is left alone.)
    OPENSSL_cleanse(const_cast<char*>(buf.data()), buf.length());
#endif
    return true;
}

wxString FromLocalBytes(const char* data, size_t size) {
    if (!data || size == 0) return wxString();
    return wxString(data, wxConvLibc, size);
}

wxString FromLatin1(const uint8_t* data, size_t size) {
    wxString text;
    if (!data) return text;
    text.reserve(size);
    for (size_t i = 0; i < size; ++i) text += wxUniChar(static_cast<unsigned>(data[i]));
    return text;
}

void CleanseString(std::string& s) {
    if (!s.empty()) OPENSSL_cleanse(&s[0], s.size());
}

}  // namespace qtn
