// CONFIG.ZOV from arbitrary bytes: the parameter reader of the start.
#include <cstdint>

#include "fuzz_support.h"
#include "store/config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zov::fuzz::ScratchDir();
  zov::fuzz::WriteScratchFile("CONFIG.ZOV", data, size);
  zov::ConfigRecord rec;
  (void)zov::LoadConfig(rec);
  (void)zov::DirectoryPrefix(rec.TitlePath.View());
  (void)zov::DirectoryPrefix(rec.PricePath.View());
  return 0;
}
