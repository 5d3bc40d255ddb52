// Price files: PricePath + DosName + ".KRS", 16-byte records without
// header, daily prices ('T') in date order with weekly ('W') and monthly
// ('M') averages appended as weeks and months end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/result_codes.h"
#include "store/float48.h"
#include "store/status.h"

namespace zov {

struct TitleNode;

struct PriceRecord {
  CountedString<8> Datum;  // DateKey
  Float48 Kurs;
  char Kurstyp = 'T';      // 'T' daily, 'W' weekly average, 'M' monthly average
};

static_assert(sizeof(PriceRecord) == 16 && alignof(PriceRecord) == 1);
static_assert(offsetof(PriceRecord, Kurs) == 9);
static_assert(offsetof(PriceRecord, Kurstyp) == 15);

inline constexpr std::size_t kPriceRecordSize = 16;
inline constexpr std::string_view kPriceFileExtension = ".KRS";

PriceRecord MakePriceRecord(std::string_view datum, const Float48& kurs, char kurstyp);

// An open file of 16-byte records (a price file, or a scratch file of the
// same format). Closed by ClosePriceFile or when it goes out of scope.
struct PriceFile {
  int Fd = -1;
  std::string OsPathName;
  // What a failure on it names: the file as the user knows it (CP437) and
  // which file of the data set it is.
  std::string Shown;
  FileKind Kind = FileKind::PriceFile;

  PriceFile() = default;
  PriceFile(const PriceFile&) = delete;
  PriceFile& operator=(const PriceFile&) = delete;
  PriceFile(PriceFile&& o) noexcept;
  PriceFile& operator=(PriceFile&& o) noexcept;
  ~PriceFile();
  bool IsOpen() const { return Fd >= 0; }
};

enum class FileOpenMode {
  Existing,      // open an existing file for reading and writing (for
                 // reading only when it may not be written)
  CreateEmpty,   // create the file anew: whatever held the name before (a
                 // stale file, a link) is removed, never written through
  OpenOrCreate,  // open it, creating it empty when missing
  ReadOnly,      // open an existing file for reading only
};

// True when a DosName from a record may name a file in PricePath: not
// empty, no '/', '\\', ':', no "..", no NUL or other control character.
bool DosNameSafe(std::string_view dosName);
// A price file as the messages name it: the price folder as typed and the
// DosName.
std::string PriceFileShown(std::string_view priceDir, std::string_view dosName);
// The CP437 path DirectoryPrefix(priceDir) + dosName + ".KRS" (priceDir:
// the data set's PricePath, see DataSet::PriceFilePath). 2 (file not
// found) when the DosName is not safe, else 0.
[[nodiscard]] Status PriceFilePath(std::string_view priceDir, std::string_view dosName,
                                std::string& cp437Path);

// Opens (or creates) the price file of a DosName in the data set's
// PricePath. Result 0 or a DOS-style
// error number (2 also for a DosName that is not safe).
//
// Every call below gives a Status: the code (0, a DOS-style error number,
// or an expected code such as -2 or 100 as described), and when it is not
// 0 what was done and the file it concerns.
[[nodiscard]] Status OpenPriceFile(std::string_view dosName, PriceFile& file,
                  FileOpenMode mode = FileOpenMode::Existing);
// The same for any CP437 path (scratch and ".Neu" files); a failure on it
// names the path as a file of `kind`.
[[nodiscard]] Status OpenRecordFile(std::string_view cp437Path, PriceFile& file, FileOpenMode mode,
                                    FileKind kind = FileKind::ScratchFile);
void ClosePriceFile(PriceFile& file);
// Opens the file again (for reading and writing) when its name now names
// another file than the open one: another process replaced it. 0 or the
// error of opening it.
[[nodiscard]] Status ReopenIfReplaced(PriceFile& file);

// Whole records in the file (a partial tail record is not counted).
[[nodiscard]] Status PriceRecordCount(const PriceFile& file, std::int32_t& count);
// Cuts the file to its first `count` records.
[[nodiscard]] Status TruncatePriceFile(PriceFile& file, std::int32_t count);
// Makes the written records durable (before a file replaces another).
[[nodiscard]] Status SyncPriceFile(PriceFile& file);

// -2 when pos < 0 or pos >= record count (rec unchanged); else reads it.
[[nodiscard]] Status ReadPrice(const PriceFile& file, std::int32_t pos, PriceRecord& rec);
// Writes rec after the last whole record, in one write.
[[nodiscard]] Status AppendPrice(PriceFile& file, const PriceRecord& rec);
// -2 when pos < 0 or pos >= record count; else overwrites that record.
[[nodiscard]] Status WritePriceAt(PriceFile& file, std::int32_t pos, const PriceRecord& rec);
// Searches backwards from pos (a position past the end starts at the last
// record) for a record of `kind`; on success pos names it and rec holds it.
// Passing the first record gives -2 with pos = -1; a read error its code.
[[nodiscard]] Status FindLastOfKind(const PriceFile& file, char kind, std::int32_t& pos, PriceRecord& rec);
// Reads up to `count` records from `first` on with one read; `got` is the
// number of whole records read (fewer at the end of the file).
[[nodiscard]] Status ReadPriceBlock(const PriceFile& file, std::int32_t first, std::int32_t count,
                   PriceRecord* out, std::int32_t& got);

// Takes a daily price that an append stored out of the file again: the
// last record at or after position `floor` with date `dateKey` and price
// `kurs` goes, with every record after it and the averages (at most two)
// right before it, never a record before `floor`. cut tells whether such a
// record was found and the file cut. 0 or an error number (100 when the
// file shrank while it was searched); after an error the file is unchanged.
[[nodiscard]] Status CutAppendedPrice(PriceFile& file, std::int32_t floor, std::string_view dateKey, const Float48& kurs,
                                   bool& cut);

enum class AppendVariant {
  Entry,   // a price of the last stored date replaces it
  Import,  // a price of the last stored date is skipped
};

// Stores the daily record `rec` (kind 'T'): first the weekly and monthly
// averages of the periods it ends, then rec itself; then the title's
// KursMin/KursMax in `title` and in TITEL.DAT. A date before the last
// stored one stores nothing (result 0). *stored (when given) tells whether
// rec went into the file. 0, an error number of the failing step, or
// kFloat48Overflow when an average cannot be stored.
[[nodiscard]] Status AppendDailyPrice(PriceFile& file, TitleNode& title, const PriceRecord& rec,
                     AppendVariant variant, bool* stored = nullptr);
// The KursMin/KursMax step of AppendDailyPrice: a price below or above
// the title's extremes becomes the new one, in `title` and in TITEL.DAT.
[[nodiscard]] Status StoreTitleExtremes(TitleNode& title, const Float48& kurs);
// The same in memory only: true when the price became title.KursMin or
// KursMax (WriteTitleExtremes then brings TITEL.DAT up to date).
bool WidenTitleExtremes(TitleNode& title, const Float48& kurs);
// Writes the title's KursMin and KursMax into its TITEL.DAT record with
// one rewrite.
[[nodiscard]] Status WriteTitleExtremes(const TitleNode& title);

}  // namespace zov
