// The price files a long run of appends works on (the import of a listing
// for many titles): kept open, each with its record count and its last
// records in memory, so that a day's price costs one positioned write.
// Every record is written when it is appended; nothing waits in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/price_file.h"

namespace zov {

class PriceFileCache {
 public:
  // At most `capacity` files stay open at once (fewer when the process may
  // open only few files); the least recently used one is closed first.
  explicit PriceFileCache(std::size_t capacity = 256);
  ~PriceFileCache();
  PriceFileCache(const PriceFileCache&) = delete;
  PriceFileCache& operator=(const PriceFileCache&) = delete;

  // Makes the price file at osPath (an existing file) the current one;
  // `key` names it among the open ones (a title). 0 or a DOS error number.
  [[nodiscard]] int Use(const void* key, const std::string& osPath);
  // Whole records of the current file.
  std::int32_t Count() const;
  // AppendDailyPrice on the current file, with the same records written
  // in the same order. An error closes the file (it is read anew when
  // used again).
  [[nodiscard]] int AppendDaily(TitleNode& title, const PriceRecord& rec, AppendVariant variant, bool* stored = nullptr);
  // Closes every file (at the end of a run and before asking the user).
  void CloseAll();
  std::size_t OpenFiles() const { return byKey_.size(); }

 private:
  struct Entry;
  [[nodiscard]] int Load(Entry& e);
  [[nodiscard]] int Write(Entry& e, const PriceRecord& rec, std::int32_t pos);
  [[nodiscard]] int AppendAverage(Entry& e, char kind, std::string_view datum);
  void Drop(const void* key);

  std::size_t capacity_;
  std::uint64_t clock_ = 0;
  std::unordered_map<const void*, std::unique_ptr<Entry>> byKey_;
  Entry* current_ = nullptr;
};

}  // namespace zov
