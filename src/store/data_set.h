// The data set the program works on: the parameter record, the title list
// with its current title, the open title file and the import profiles. One
// instance serves the run; operations take it (or the member they need) by
// reference, and the few places that start an operation reach it through
// Data().
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/config.h"
#include "store/data_lock.h"
#include "store/lists.h"
#include "store/title_file.h"

namespace zov {

// The open import profile file; the maintenance layer defines it and
// reaches it through ImportProfiles(DataSet&).
struct ProfileFile;

struct DataSet {
  ConfigRecord Config;
  TitleList Titles;
  CurrentTitleRef CurrentTitle;
  TitleFileState TitleFile;
  std::shared_ptr<ProfileFile> Profiles;  // created on first use
  DataFolderLockState FolderLock;         // this process's hold on the folder's lock
  // Nodes that left the list because another process deleted their title:
  // a dialog may still hold one, so they live until the list is loaded anew.
  std::vector<std::unique_ptr<TitleNode>> ParkedTitles;

  // The CP437 path of a DosName's price file in Config.PricePath; 2 (file
  // not found) when the DosName is not safe, else 0.
  [[nodiscard]] Status PriceFilePath(std::string_view dosName, std::string& cp437Path) const;

  // Back to the state at start: files closed, lists freed, the parameter
  // record zeroed.
  void Reset();
};

// The data set of the run.
DataSet& Data();

}  // namespace zov
