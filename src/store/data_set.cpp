/*
 * Keeps the run's one DataSet as a function-local static, built on first use, and sends the
 * parameter-record and title-list operations without a list argument to its members. Reset returns
 * that instance to its starting state: the current title is cleared, the list freed, the title
 * file closed, the profiles dropped, the record zeroed and the parked nodes destroyed.
 */
#include "store/data_set.h"

#include "store/price_file.h"

namespace zov {

DataSet& Data() {
  static DataSet data;
  return data;
}

// Delegates with the directory in Config.PricePath, so the path follows whatever value the record
// holds at the time of the call.
Status DataSet::PriceFilePath(std::string_view dosName, std::string& cp437Path) const {
  return zov::PriceFilePath(Config.PricePath.View(), dosName, cp437Path);
}

void DataSet::Reset() {
  CurrentTitle.Clear();
  FreeTitleList(Titles);
  TitleFile.Close();
  Profiles.reset();
  Config = ConfigRecord{};
  ParkedTitles.clear();
  FolderLock = DataFolderLockState{};  // its holders have let go
}

// The operations on the data set's own record and list.
int LoadConfig() { return LoadConfig(Data().Config); }
int SaveConfig() { return SaveConfig(Data().Config); }
Status LoadTitleList() { return LoadTitleList(Data().Titles); }
Status RefreshTitleList() { return RefreshTitleList(Data().Titles); }
void InsertTitleSorted(TitleNode* node) { InsertTitleSorted(node, Data().Titles); }
void UnlinkTitle(TitleNode* node) { UnlinkTitle(node, Data().Titles); }
void FreeTitleList() { FreeTitleList(Data().Titles); }
TitleNode* FindTitleByName(std::string_view name) { return FindTitleByName(name, Data().Titles); }
TitleNode* FindTitleByWPK(std::string_view wpk) { return FindTitleByWPK(wpk, Data().Titles); }

}  // namespace zov
