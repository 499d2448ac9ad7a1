// main() of the display-free tests: a toolkit assert fails the current test instead of
// asking on the console.
#include <gtest/gtest.h>

#include <wx/debug.h>
#include <wx/string.h>

namespace {

void AssertToFailure(const wxString& file, int line, const wxString& func, const wxString& cond,
                     const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "wx assert in " << func.utf8_string() << ": " << cond.utf8_string() << " " << msg.utf8_string();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    wxSetAssertHandler(AssertToFailure);
    return RUN_ALL_TESTS();
}
