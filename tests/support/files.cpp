#include "support/files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace zov::testing_support {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes) { WriteBytes(path, bytes.data(), bytes.size()); }

void WriteBytes(const std::string& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::map<std::string, std::string> FolderImage(const std::string& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> image;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    std::string name = fs::relative(it->path(), dir).string();
    if (it->is_symlink()) image[name] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_regular_file()) image[name] = ReadAll(it->path());
    else if (it->is_fifo()) image[name] = "<fifo>";
    else image[name] = "<folder>";
  }
  return image;
}

}  // namespace zov::testing_support
