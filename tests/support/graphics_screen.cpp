/*
 * A fixture that offers VGA high resolution and opens the graphics screen by autodetection,
 * failing on error, then closes it.
 */
#include "support/graphics_screen.h"

#include "platform/graphics/graphics.h"

namespace zov::testing_support {

void VgaScreenTest::SetUp() {
  SetOfferedGraph(kVga, kVgaHi);
  int driver = kDetect, mode = 0;
  InitGraph(driver, mode, "");
  ASSERT_EQ(GraphResult(), grOk);
}

void VgaScreenTest::TearDown() {
  CloseGraph();
  SetOfferedGraph(kVga, kVgaHi);
}

}  // namespace zov::testing_support
