// Rules of the "Maximum number of search results" field and of the numbers read from
// description texts. No window code.
#pragma once

#include <cstdint>

#include <wx/string.h>

namespace qtn {

// What a search uses when the field gives no usable maximum.
constexpr unsigned DEFAULT_MAX_RESULTS = 30;

// The field text a search refuses: empty, or "0" once trailing white space is gone.
bool IsMaxResultRefused(const wxString& text);

// Reads an unsigned decimal number the way the field is meant: optional leading white
// space, then digits only, nothing after them, and a value that fits the 16-bit count of
// the result table. False for anything else.
bool ParseMaxResults(const wxString& text, unsigned& value);

// The text the field is given before a search: unchanged when it holds a usable maximum
// (a valid number above 0), otherwise "30".
wxString NormalizedMaxResultText(const wxString& text);

// The maximum a discovery run uses: the field's number (0 included, which runs nothing),
// or 30 when the text does not read as a number.
unsigned MaxResultsForSearch(const wxString& text);

// The number at the start of a text: leading white space, an optional sign, digits; the
// rest is ignored. False when the text does not begin with a number. Saturates at the
// limits of the type instead of wrapping.
bool LeadingNumber(const wxString& text, int64_t& value);

// The maximum field read as a signed decimal number; 0 when it does not start with one.
int64_t MaxFieldNumber(const wxString& text);

}  // namespace qtn
