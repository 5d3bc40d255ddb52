// The price files a long run of appends works on (the import of a listing
// for many titles). For each file the cache knows its size, its last
// record and the running sums of the daily prices since its last weekly
// and monthly average, so that a day's price costs no look at the file.
// New records are held per file and written in blocks of whole records
// (shorter ones when there are very many files, so that the held records
// stay within a few megabytes), one write each: when a file's block is full, before a price replaces the
// last one, and for every file at Flush/CloseAll (the end of a run, and
// before the program asks or tells the user anything). The title's
// KursMin/KursMax reach TITEL.DAT right after the block that moved them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/price_file.h"

namespace zov {

// A held block that did not reach its file (or the title update after it).
struct HeldWriteFailure {
  TitleNode* Title = nullptr;  // the title of the last append, if any
  std::string OsPath;
  int Code = 0;
  std::int32_t LostDaily = 0;  // daily records of the block left out of the file
};

class PriceFileCache {
 public:
  // Records held per file before they are written (at most: the recovery
  // at start-up looks at the 256 newest records for prices whose title
  // update a dead run did not write).
  static constexpr std::int32_t kBlockRecords = 256;

  // At most `capacity` files stay open at once, never more than a quarter
  // of the process's file limit; the least recently used one is closed
  // first and opened again when its block is written, its state kept in
  // memory (the run works on its files alone).
  explicit PriceFileCache(std::size_t capacity = 4096, std::int32_t blockRecords = kBlockRecords);
  ~PriceFileCache();
  PriceFileCache(const PriceFileCache&) = delete;
  PriceFileCache& operator=(const PriceFileCache&) = delete;

  // Makes the price file at osPath (an existing file) the current one;
  // `key` names it among the known ones (a title). A file seen for the
  // first time (or again after an error or CloseAll) is opened and its
  // tail read. 0 or a DOS error number, naming the file.
  [[nodiscard]] Status Use(const void* key, const std::string& osPath);
  // Whole records of the current file, the held ones included.
  std::int32_t Count() const;
  // AppendDailyPrice on the current file, with the same records in the
  // same order; the new records are held. KursMin/KursMax move in `title`
  // at once. A write failure of the file's earlier block (recorded for
  // TakeFailures) returns its code with *stored false.
  [[nodiscard]] Status AppendDaily(TitleNode& title, const PriceRecord& rec, AppendVariant variant, bool* stored = nullptr);
  // Writes every held block and the title updates after them.
  void Flush();
  // Flush, then closes every file and forgets what it knew.
  void CloseAll();
  // The failures of held writes since the last call (each file's entry is
  // forgotten on failure: it is read anew when used again).
  std::vector<HeldWriteFailure> TakeFailures();

  std::size_t OpenFiles() const { return open_.size(); }
  std::size_t HeldRecords() const;

 private:
  struct Entry;
  static Status Result(int code, FileAction action, const Entry& e);
  [[nodiscard]] Status Load(Entry& e);
  [[nodiscard]] Status OpenFd(Entry& e);
  void CloseFd(Entry& e);
  void Hold(Entry& e, const PriceRecord& rec);
  [[nodiscard]] Status HoldAverage(Entry& e, char kind, std::string_view datum);
  [[nodiscard]] Status WriteHeld(Entry& e);
  [[nodiscard]] Status ReplaceLast(Entry& e, TitleNode& title, const PriceRecord& rec);
  void Fail(Entry& e, int code);

  std::size_t capacity_;
  std::int32_t block_;
  std::uint64_t clock_ = 0;
  std::unordered_map<const void*, std::unique_ptr<Entry>> byKey_;
  std::list<Entry*> open_;  // entries with an open file, least recently used first
  Entry* current_ = nullptr;
  std::vector<HeldWriteFailure> failures_;
};

}  // namespace zov
