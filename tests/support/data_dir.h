// A temporary data folder that a test works in; the working directory
// is restored and the folder removed afterwards.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zov::testing_support {

class TempDataDir {
 public:
  TempDataDir() {
    char cwd[4096];
    old_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
    std::string tmpl = (std::filesystem::temp_directory_path() / "zovtest-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
    if (chdir(path_.c_str()) != 0) std::abort();
  }
  ~TempDataDir() {
    if (chdir(old_.c_str()) != 0) std::abort();
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string old_;
  std::string path_;
};

}  // namespace zov::testing_support
