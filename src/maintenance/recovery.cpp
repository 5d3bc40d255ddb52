/*
 * Cleans up after a run that was killed before it could finish its own file and title updates.
 * RemoveDeadRunScratch deletes the program's scratch names from the data folder, and from the
 * title and price folders when these resolve inside it. CheckTitleExtremes rereads the newest
 * records of every price file and widens each title's stored KursMin/KursMax where a price lies
 * beyond them. Both walk the shared title list and config of Data().
 */
#include "maintenance/recovery.h"

#include <algorithm>
#include <set>

#include "base/strings.h"
#include "maintenance/delimited_profiles.h"
#include "maintenance/import_profiles.h"
#include "base/cp437.h"
#include "platform/files/files.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/lists.h"
#include "store/price_file.h"
#include "store/title_file.h"

namespace zov {
namespace {

// How many of the newest records CheckTitleExtremes reads from each price file, in one block into
// one reused buffer.
constexpr std::int32_t kTailRecords = 256;

bool EndsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// True when `name` (upper case, CP437) is a scratch name of the program.
bool IsScratchName(const std::string& name, const std::set<std::string>& neuNames) {
  if (name == UpCaseStr(kScratchFileName) || name == "TITEL.NEU") return true;
  if (neuNames.count(name) != 0) return true;
  // ".TMP~" has 5 characters, so "CONFIG.ZOV.TMP~" gives the stem "CONFIG.ZOV".
  if (EndsWith(name, ".TMP~")) {
    std::string stem = name.substr(0, name.size() - 5);
    return stem == "CONFIG.ZOV" || stem == UpCaseStr(kTitleFileName) || stem == UpCaseStr(kProfileFileName) ||
           stem == UpCaseStr(kDelimitedFileName) ||
           EndsWith(stem, UpCaseStr(kPriceFileExtension));
  }
  // An unfinished chart picture.
  return name.size() == 15 && name.compare(0, 3, "ZOV") == 0 && EndsWith(name, ".PNG.~~~");
}

// A blank directory means the current one; trailing '/' are dropped, except a lone "/", so the
// joined "folder/name" path has a single separator.
std::string FolderOs(std::string_view cp437Dir) {
  std::string dir = Trim(cp437Dir);
  if (dir.empty()) return ".";
  std::string os = OsPath(DirectoryPrefix(dir));
  while (os.size() > 1 && os.back() == '/') os.pop_back();
  return os.empty() ? "." : os;
}

}  // namespace

std::vector<std::string> RemoveDeadRunScratch(std::vector<std::string>& reported) {
  std::set<std::string> neuNames;
  for (TitleNode* t = Data().Titles.Head; t; t = t->Next)
    if (DosNameSafe(t->DosName.View())) neuNames.insert(UpCaseStr(t->DosName.Str() + ".Neu"));
  const std::string data = CanonicalPath(".");
  std::vector<std::string> folders = {".", FolderOs(Data().Config.TitlePath.View()), FolderOs(Data().Config.PricePath.View())};
  std::vector<std::string> removed;
  std::set<std::string> seen;
  for (const std::string& folder : folders) {
    std::string canonical = CanonicalPath(folder);
    // A folder that cannot be resolved is skipped; one that resolves to the same place as an
    // earlier one is listed only once.
    if (canonical.empty() || !seen.insert(canonical).second) continue;
    // The trailing '/' keeps "/data2" from counting as inside "/data".
    const std::string prefix = data == "/" ? data : data + "/";
    const bool inside = !data.empty() && (canonical == data || canonical.compare(0, prefix.size(), prefix) == 0);
    if (!inside) continue;
    std::vector<FolderEntry> entries;
    if (ListFolder(folder, entries) != 0) continue;
    for (const FolderEntry& e : entries) {
      // Real folders are skipped; a link to a folder is still a candidate, and only the link is
      // removed.
      if (e.IsFolder && !e.IsLink) continue;
      // Unconvertible characters become '?', so such a name matches none of the program's names.
      if (!IsScratchName(UpCaseStr(Utf8ToCp437(e.Name, '?')), neuNames)) continue;
      std::string os = folder + "/" + e.Name;
      // A file that cannot be removed is neither returned nor reported.
      if (RemoveFile(os) != 0) continue;
      removed.push_back(os);
      if (e.IsLink || !e.IsFile) reported.push_back(os);
    }
  }
  return removed;
}

std::vector<std::string> RemoveDeadRunScratch() {
  std::vector<std::string> reported;
  return RemoveDeadRunScratch(reported);
}

int CheckTitleExtremes() {
  int mended = 0;
  std::vector<PriceRecord> tail(kTailRecords);
  for (TitleNode* t = Data().Titles.Head; t; t = t->Next) {
    std::string path;
    if (Data().PriceFilePath(t->DosName.View(), path) != 0) continue;
    std::string os = ResolveExistingPath(path);
    if (os.empty()) continue;
    PriceFile file;
    if (OpenFileForReading(os, file.Fd) != 0) continue;
    // The newest records in one read: they hold every price a dead run can
    // have written without its title update (an append, a correction).
    std::int32_t n = 0;
    if (PriceRecordCount(file, n) != 0 || n == 0) continue;
    // With n = 1000 this reads records 744 to 999; with n = 100 it reads all 100.
    std::int32_t first = std::max<std::int32_t>(0, n - kTailRecords);
    std::int32_t got = 0;
    if (ReadPriceBlock(file, first, n - first, tail.data(), got) != 0) continue;
    const PriceRecord* lowest = nullptr;
    const PriceRecord* highest = nullptr;
    for (std::int32_t i = 0; i < got; ++i) {
      const PriceRecord& r = tail[static_cast<std::size_t>(i)];
      if (r.Kurstyp != 'T') continue;
      double price = r.Kurs.ToDouble();
      // A record is taken only when it lies strictly beyond the lowest found so far, or beyond the
      // stored KursMin at first: with KursMin 10 and prices 12, 9, 8, lowest ends on 8.
      if (price < (lowest ? lowest->Kurs : t->KursMin).ToDouble()) lowest = &r;
      if (price > (highest ? highest->Kurs : t->KursMax).ToDouble()) highest = &r;
    }
    if (!lowest && !highest) continue;
    TitleRecord rec;
    if (ReadTitle(t->RecordNumber, rec) != 0) continue;
    // The in-memory node changes together with the record; mended counts only rewrites that
    // succeed.
    if (lowest) rec.KursMin = t->KursMin = lowest->Kurs;
    if (highest) rec.KursMax = t->KursMax = highest->Kurs;
    if (RewriteTitle(rec) == 0) ++mended;
  }
  return mended;
}

}  // namespace zov
