// A fresh temporary working directory per test, with the parameter record
// pointing at it, and small builders for price and title data.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "store/config.h"
#include "store/data_set.h"
#include "store/lists.h"
#include "store/price_file.h"
#include "store/test_hooks.h"
#include "store/title_file.h"
#include "support/config_paths.h"
#include "support/data_dir.h"
#include "support/files.h"
#include "support/price_records.h"

namespace zov::testing_store {

using testing_support::ReadBytes;
using testing_support::WriteBytes;

// Fixtures are read from the store subfolder of the test data directory set at build time.
inline std::string Fixture(const char* name) {
  return std::string(ZOV_TEST_DATA_DIR) + "/store/" + name;
}

using testing_support::F;

class TempDirTest : public ::testing::Test {
 protected:
  // Each test gets a new temporary folder, and both data paths point at it with a trailing slash.
  // The node allocation limit is reset here and in TearDown, so a limit set by one test cannot
  // reach the next.
  void SetUp() override {
    folder_.emplace("zov_store");
    dir_ = folder_->path();
    testing_support::UseDataPaths(dir_ + "/", dir_ + "/");
    SetNodeAllocationLimit(-1);
  }
  // The title list is freed and the title file closed before folder_.reset() removes the folder,
  // so nothing is still open in a deleted directory.
  void TearDown() override {
    SetNodeAllocationLimit(-1);
    FreeTitleList(Data().Titles);
    Data().CurrentTitle.Clear();
    CloseTitleFile();
    folder_.reset();
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::optional<testing_support::TempDataDir> folder_;
  std::string dir_;
};

}  // namespace zov::testing_store
