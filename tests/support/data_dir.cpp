/*
 * Makes uniquely named folders with mkdtemp and keeps their resolved real path. Each folder is
 * removed recursively on destruction unless ZOV_KEEP is set. TempDataDir also makes the folder the
 * working directory, and its destructor runs before the base one, so the old directory is back
 * before removal.
 */
#include "support/data_dir.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace zov::testing_support {

TempFolder::TempFolder(std::string_view prefix) {
  std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  char real[PATH_MAX];
  // mkdtemp fills in the XXXXXX in place, so realpath reads that same buffer; failure aborts the
  // test program.
  if (!mkdtemp(tmpl.data()) || !realpath(tmpl.c_str(), real)) {
    std::perror("temporary folder");
    std::abort();
  }
  path_ = real;
}

TempFolder::~TempFolder() {
  if (std::getenv("ZOV_KEEP")) return;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

TempDataDir::TempDataDir(std::string_view prefix) : TempFolder(prefix) {
  char cwd[PATH_MAX];
  old_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
  if (chdir(path().c_str()) != 0) {
    std::perror("temporary folder");
    std::abort();
  }
}

TempDataDir::~TempDataDir() {
  if (chdir(old_.c_str()) != 0) std::perror("working directory");
}

}  // namespace zov::testing_support
