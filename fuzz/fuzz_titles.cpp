// TITEL.DAT from arbitrary bytes: the title list as the start loads it.
#include <cstdint>

#include "fuzz_support.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/lists.h"
#include "store/title_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zov::fuzz::ScratchDir();
  zov::SetConfigDefaults(zov::Data().Config);
  zov::fuzz::WriteScratchFile("TITEL.DAT", data, size);
  zov::TitleList list;
  (void)zov::LoadTitleList(list);
  (void)zov::FindTitleByName("SIEMENS", list);
  (void)zov::FindTitleByWPK("723610", list);
  zov::FreeTitleList(list);
  zov::CloseTitleFile();
  return 0;
}
