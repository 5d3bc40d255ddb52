#include "fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace zov::fuzz {

const std::string& ScratchDir() {
  // Never destroyed: the clean-up at exit still needs it.
  static const std::string& dir = *new std::string([] {
    char tmpl[] = "/tmp/zov-fuzz-XXXXXX";
    if (!mkdtemp(tmpl)) {
      std::perror("mkdtemp");
      std::abort();
    }
    if (chdir(tmpl) != 0) std::abort();
    // Remove the folder when the fuzzer ends normally.
    std::atexit([] {
      ClearScratchDir();
      rmdir(ScratchDir().c_str());
    });
    return std::string(tmpl) + "/";
  }());
  return dir;
}

void WriteScratchFile(const char* name, const std::uint8_t* data, std::size_t size) {
  std::string path = ScratchDir() + name;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

void ClearScratchDir() {
  const std::string& dir = ScratchDir();
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    unlink((dir + name).c_str());
  }
  closedir(d);
}

}  // namespace zov::fuzz
