// The data folder of a run without --data: the current directory when it
// holds a data set, otherwise the user's folder under XDG_DATA_HOME.
#include "shell/data_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "support/data_dir.h"

namespace zov {
namespace {

using testing_support::TempDataDir;

// Sets or unsets an environment variable for the life of the object.
class EnvVar {
 public:
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~EnvVar() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DataFolder, TheCurrentDirectoryWithADataSetOtherwiseTheUsersFolder) {
  struct Case {
    const char* file;  // written into the current directory first ("" none)
    bool xdgSet;
    const char* xdg;  // XDG_DATA_HOME below the test folder, or as it is when not absolute
    const char* expected;  // below the test folder; "" the current directory
  };
  const Case cases[] = {
      {"TITEL.DAT", true, "/xdg", ""},
      {"titel.dat", true, "/xdg", ""},  // any case of letters
      {"CONFIG.ZOV", false, "", ""},
      {"Config.BTX", true, "/xdg", "/xdg/zov"},  // profiles alone are no data set
      {"", true, "/xdg/deeper", "/xdg/deeper/zov"},
      {"", false, "", "/home/.local/share/zov"},
      {"", true, "relative", "/home/.local/share/zov"},  // only an absolute XDG_DATA_HOME counts
  };
  for (const Case& c : cases) {
    TempDataDir dir;
    SCOPED_TRACE(std::string(c.file) + " " + c.xdg);
    if (*c.file) std::ofstream(c.file) << "x";
    EnvVar home("HOME", dir.path() + "/home");
    EnvVar xdg("XDG_DATA_HOME",
               c.xdgSet ? std::optional<std::string>(c.xdg[0] == '/' ? dir.path() + c.xdg : c.xdg) : std::nullopt);
    DataFolderChoice choice = ChooseDataFolder();
    EXPECT_EQ(choice.Failure, "");
    if (*c.expected) {
      EXPECT_EQ(choice.Folder, dir.path() + c.expected);
      EXPECT_TRUE(choice.ByConvention);
      EXPECT_TRUE(std::filesystem::is_directory(dir.path() + c.expected)) << "created on first use";
    } else {
      EXPECT_EQ(choice.Folder, "");
      EXPECT_FALSE(choice.ByConvention);
    }
    // Nothing is written into the current directory.
    std::size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      entries += e.path().filename() != "home" && e.path().filename() != "xdg";
    EXPECT_EQ(entries, *c.file ? 1u : 0u);
  }
}

TEST(DataFolder, WithoutAHomeTheUserIsToldToNameOne) {
  TempDataDir dir;
  EnvVar home("HOME", std::nullopt);
  EnvVar xdg("XDG_DATA_HOME", std::nullopt);
  DataFolderChoice choice = ChooseDataFolder();
  EXPECT_NE(choice.Failure.find("--data"), std::string::npos) << choice.Failure;
}

}  // namespace
}  // namespace zov
