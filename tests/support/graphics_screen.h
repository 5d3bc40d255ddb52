// Tests that draw on the graphics screen in VGA 640 x 480 with 16 colours,
// as the driver detection picks it; the screen is closed afterwards.
#pragma once

#include <gtest/gtest.h>

namespace zov::testing_support {

class VgaScreenTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace zov::testing_support
