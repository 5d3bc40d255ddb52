// Config.BTX from arbitrary bytes: the import profiles as the pickers and
// the import read them.
#include <cstdint>

#include "fuzz_support.h"
#include "maintenance/delimited_profiles.h"
#include "maintenance/import_profiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zov::fuzz::ScratchDir();
  zov::fuzz::WriteScratchFile("Config.BTX", data, size);
  zov::ProfileFile file;
  // A Config.BTX that cannot be opened ends the run here, so CloseProfileFile is reached only once
  // opening has worked.
  if (zov::OpenProfileFile(file) != 0) return 0;
  std::int32_t count = 0;
  if (zov::ProfileCount(count, file) == 0) {
    for (std::int32_t n = 0; n < count; ++n) {
      zov::ImportProfile profile;
      // Reading stops at the first profile that fails, so the indexes after it up to count are not
      // tried.
      if (zov::ReadProfile(n, profile, file) != 0) break;
      (void)zov::DateFormatValid(profile.DateFormat.View());
      // Both lookups' results are dropped; only a crash or a sanitizer finding shows up.
      zov::DelimitedSettings csv;
      (void)zov::FindDelimitedSettings(profile.ProviderName.View(), csv);
    }
  }
  zov::CloseProfileFile(file);
  return 0;
}
