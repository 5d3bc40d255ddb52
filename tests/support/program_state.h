// Every program-wide object of the program back as it was when the test
// program started, so that no test sees what an earlier one left behind.
#pragma once

#include <gtest/gtest.h>

namespace zov::testing_support {

// Takes the picture of the program-wide objects that ResetProgramState
// puts back; called once before the first test.
void RememberProgramState();

// Ends what a test left running (graphics screen, printout, open files,
// back end), removes every test hook and puts the program-wide objects
// back as RememberProgramState saw them.
void ResetProgramState();

// Resets the program state after every test (after its fixture is gone).
class ProgramStateListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestProgramStart(const ::testing::UnitTest&) override { RememberProgramState(); }
  void OnTestEnd(const ::testing::TestInfo&) override { ResetProgramState(); }
};

}  // namespace zov::testing_support
