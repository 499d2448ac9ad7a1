/*
 * Holds the text rules for the maximum-results field and for numbers read from texts.
 * ParseMaxResults is the strict reader under both NormalizedMaxResultText and MaxResultsForSearch,
 * so a text one of them accepts is read the same way by the other. LeadingNumber is the loose
 * reader behind MaxFieldNumber: it stops at the first non-digit and saturates.
 */
#include "discovery/search_rules.h"

#include <limits>

namespace qtn {

namespace {

// Only ASCII white space counts as blank; other Unicode spaces are text.
bool IsBlank(wxUniChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(wxUniChar c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsMaxResultRefused(const wxString& text) {
    if (text.empty()) return true;
    wxString stripped = text;
    // Only trailing white space is trimmed, so "0 " is refused but " 0" is not.
    stripped.Trim(true);
    return stripped == "0";
}

bool ParseMaxResults(const wxString& text, unsigned& value) {
    size_t i = 0;
    const size_t len = text.length();
    while (i < len && IsBlank(text[i])) ++i;
    // Empty or all-blank text is not a number.
    if (i == len) return false;
    unsigned long v = 0;
    for (; i < len; ++i) {
        if (!IsDigit(text[i])) return false;
        v = v * 10 + static_cast<unsigned long>(text[i].GetValue() - '0');
        // Checked after each digit, so "65536" fails at its last digit before any wider value can
        // build up. Leading zeros are fine: "0012" reads 12.
        if (v > std::numeric_limits<uint16_t>::max()) return false;
    }
    value = static_cast<unsigned>(v);
    return true;
}

wxString NormalizedMaxResultText(const wxString& text) {
    unsigned v = 0;
    // The text is returned unchanged, leading blanks and zeros included: " 007" stays " 007".
    if (ParseMaxResults(text, v) && v > 0) return text;
    return wxString::Format("%u", DEFAULT_MAX_RESULTS);
}

unsigned MaxResultsForSearch(const wxString& text) {
    unsigned v = 0;
    return ParseMaxResults(text, v) ? v : DEFAULT_MAX_RESULTS;
}

// "-12abc" gives -12, while "abc" and "-" give false.
bool LeadingNumber(const wxString& text, int64_t& value) {
    size_t i = 0;
    const size_t len = text.length();
    while (i < len && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < len && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == len || !IsDigit(text[i])) return false;
    // Accumulate towards the sign so that the most negative value is reachable too.
    const int64_t limit = negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    int64_t v = 0;
    for (; i < len && IsDigit(text[i]); ++i) {
        const int d = static_cast<int>(text[i].GetValue() - '0');
        if (negative) {
            // Tests whether v*10-d would pass the limit without computing it. For
            // "-9223372036854775808", v is -922337203685477580 and (limit+8)/10 equals v, so the
            // last step reaches the minimum exactly. Once saturated, v stays at the limit for any
            // later digits.
            if (v < (limit + d) / 10) {
                v = limit;
                continue;
            }
            v = v * 10 - d;
        } else {
            // For "9223372036854775808", v is 922337203685477580 and (max-8)/10 is
            // 922337203685477579, so v saturates at the maximum.
            if (v > (limit - d) / 10) {
                v = limit;
                continue;
            }
            v = v * 10 + d;
        }
    }
    value = v;
    return true;
}

int64_t MaxFieldNumber(const wxString& text) {
    int64_t v = 0;
    return LeadingNumber(text, v) ? v : 0;
}

}  // namespace qtn
