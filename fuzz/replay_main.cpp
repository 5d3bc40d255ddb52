// Runs a fuzz target without libFuzzer: every file named, and every file in
// a folder named, goes once to LLVMFuzzerTestOneInput, in name order. The
// normal and the sanitizer builds replay the seed corpora this way; a fault
// aborts the program as it aborts the fuzzer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    // Absolute: the targets make a scratch folder of their own current.
    const fs::path arg = fs::absolute(argv[i]);
    if (fs::is_directory(arg)) {
      for (const auto& e : fs::directory_iterator(arg))
        if (e.is_regular_file()) inputs.push_back(e.path().string());
    } else {
      inputs.push_back(arg.string());
    }
  }
  std::sort(inputs.begin(), inputs.end());
  if (inputs.empty()) {
    std::fprintf(stderr, "%s: no inputs\n", argc > 0 ? argv[0] : "replay");
    return 2;
  }
  for (const std::string& path : inputs) {
    std::fprintf(stderr, "%s\n", path.c_str());
    std::vector<std::uint8_t> bytes = zov::fuzz::FileBytes(path);
    std::vector<std::uint8_t> copy(bytes);  // a target must not see more than the input
    LLVMFuzzerTestOneInput(copy.data(), copy.size());
  }
  std::printf("%zu inputs replayed\n", inputs.size());
  return 0;
}
