// Temporary folders for tests: fresh, and removed with everything in them
// at the end (kept when ZOV_KEEP is set in the environment, to look at
// after a failing test).
#pragma once

#include <string>
#include <string_view>

namespace zov::testing_support {

// A fresh folder under the system's temporary directory, by its real path
// (links resolved).
class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "zovtest");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A temporary folder that is the working directory while it lives; the old
// working directory comes back before the folder is removed.
class TempDataDir : public TempFolder {
 public:
  explicit TempDataDir(std::string_view prefix = "zovtest");
  ~TempDataDir();

 private:
  std::string old_;
};

}  // namespace zov::testing_support
