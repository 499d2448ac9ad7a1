#include "tests/support/gui_harness.h"

#include "app/frame_qtn_lan_status.h"

TEST(MainWindow, Smoke) {
    qtntest::WriteSettings();
    auto* f = new frame_qtn_lan_status(nullptr);
    EXPECT_EQ("Qualtern CHRONEX Discovery", f->GetTitle());
    f->Destroy();
    qtntest::Pump();
}
