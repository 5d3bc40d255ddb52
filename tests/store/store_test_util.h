// A fresh temporary working directory per test, with the parameter record
// pointing at it, and small builders for price and title data.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "store/config.h"
#include "store/lists.h"
#include "store/price_file.h"
#include "store/title_file.h"
#include "support/price_records.h"

namespace zov::testing_store {

inline std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const void* data, std::size_t n) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
}

inline std::string Fixture(const char* name) {
  return std::string(ZOV_TEST_DATA_DIR) + "/store/" + name;
}

using testing_support::F;

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zov_store_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    SetConfigDefaults(Config);
    Config.TitlePath.Set(dir_ + "/");
    Config.PricePath.Set(dir_ + "/");
    SetNodeAllocationLimit(-1);
  }
  void TearDown() override {
    SetNodeAllocationLimit(-1);
    FreeTitleList(Titles);
    CurrentTitle.Clear();
    CloseTitleFile();
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
  std::filesystem::path old_;
};

}  // namespace zov::testing_store
