// CONFIG.ZOV from arbitrary bytes: the parameter reader of the start.
// What it read, saved and read again, saves as the same bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "store/config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zov::fuzz::ScratchDir();
  zov::fuzz::WriteScratchFile("CONFIG.ZOV", data, size);
  zov::ConfigRecord rec;
  const int loaded = zov::LoadConfig(rec);
  (void)zov::DirectoryPrefix(rec.TitlePath.View());
  (void)zov::DirectoryPrefix(rec.PricePath.View());
  if (loaded != 0) return 0;
  const std::string path = zov::fuzz::ScratchDir() + "CONFIG.ZOV";
  if (zov::SaveConfig(rec) != 0) zov::fuzz::Fault("the record read could not be saved");
  const std::vector<std::uint8_t> first = zov::fuzz::FileBytes(path);
  zov::ConfigRecord again;
  if (zov::LoadConfig(again) != 0) zov::fuzz::Fault("the saved record could not be read");
  if (zov::SaveConfig(again) != 0) zov::fuzz::Fault("the record read again could not be saved");
  if (zov::fuzz::FileBytes(path) != first) zov::fuzz::Fault("load, save, load changed CONFIG.ZOV");
  return 0;
}
