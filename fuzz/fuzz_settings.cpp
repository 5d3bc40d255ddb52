// zov.ini from arbitrary bytes: the settings file of the data folder.
#include <cstdint>

#include "fuzz_support.h"
#include "platform/files/drives.h"
#include "platform/files/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& dir = zov::fuzz::ScratchDir();
  zov::fuzz::WriteScratchFile("zov.ini", data, size);
  (void)zov::LoadSettings(dir + "zov.ini");
  (void)zov::SettingValue("LPT1");
  (void)zov::ResolveDrivePath("A:\\KURSE\\TITEL.DAT");
  zov::ResetDrives(dir);
  zov::ClearSettings();
  return 0;
}
