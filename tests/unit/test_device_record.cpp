#include <gtest/gtest.h>

#include "devices/qtn_device.h"

TEST(Placeholder, Builds) { EXPECT_EQ(0, qtn::GetImageIdByModel("")); }
