#include <gtest/gtest.h>

#include "support/program_state.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Every test starts from the program-wide objects as they were at start.
  ::testing::UnitTest::GetInstance()->listeners().Append(new zov::testing_support::ProgramStateListener);
  return RUN_ALL_TESTS();
}
