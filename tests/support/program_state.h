// Every program-wide object of ZOV back as it was when the test program
// started, so no test sees what an earlier one left behind.
#pragma once

#include <gtest/gtest.h>

namespace zov::testing_support {

// Takes the picture of the program-wide objects that ResetProgramState
// puts back; called once before the first test.
void RememberProgramState();

// Ends what a test left running (back end, graphics, files, printout),
// removes every test hook and puts the program-wide objects back.
void ResetProgramState();

// Resets the program state after every test.
class ProgramStateListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestProgramStart(const ::testing::UnitTest&) override { RememberProgramState(); }
  void OnTestEnd(const ::testing::TestInfo&) override { ResetProgramState(); }
};

}  // namespace zov::testing_support
