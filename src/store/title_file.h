// The title file "TITEL.DAT" in Config.TitlePath: 111-byte records without
// header, numbered from 0. It is opened once (OpenTitleFile) and stays open;
// the operations below work on that one file and keep a current record
// position, as the callers' read-then-rewrite protocol needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/result_codes.h"
#include "store/float48.h"
#include "store/status.h"

namespace zov {

struct TitleRecord {
  CountedString<25> Aktienname;
  CountedString<8> DosName;       // price file name without ".KRS"
  CountedString<20> Branche;
  CountedString<1> IndexKz;       // "J" index, "N" not, "" or " " unset
  CountedString<15> Boersenplatz;
  CountedString<10> Nennwert;
  CountedString<6> WPK;
  CountedString<5> ReutersKz;
  char DeletionMark = ' ';        // ' ' live, '*' deleted
  Float48 KursMin;
  Float48 KursMax;
};

static_assert(sizeof(TitleRecord) == 111 && alignof(TitleRecord) == 1);
static_assert(offsetof(TitleRecord, DosName) == 26);
static_assert(offsetof(TitleRecord, Branche) == 35);
static_assert(offsetof(TitleRecord, IndexKz) == 56);
static_assert(offsetof(TitleRecord, Boersenplatz) == 58);
static_assert(offsetof(TitleRecord, Nennwert) == 74);
static_assert(offsetof(TitleRecord, WPK) == 85);
static_assert(offsetof(TitleRecord, ReutersKz) == 92);
static_assert(offsetof(TitleRecord, DeletionMark) == 98);
static_assert(offsetof(TitleRecord, KursMin) == 99);

// The open title file and its current record position (part of the data
// set).
struct TitleFileState {
  int Fd = -1;
  std::int32_t Pos = 0;
  std::string OsPathName;
  std::string Shown;  // CP437, as a failure names it
  bool ReadOnly = false;
  TitleFileState() = default;
  TitleFileState(const TitleFileState&) = delete;
  TitleFileState& operator=(const TitleFileState&) = delete;
  ~TitleFileState();
  void Close();
};
static_assert(offsetof(TitleRecord, KursMax) == 105);

inline constexpr std::size_t kTitleRecordSize = 111;
inline constexpr std::string_view kTitleFileName = "TITEL.DAT";
// KursMin of a title without prices.
inline constexpr double kNoKursMin = 9999999.99;

// A new record: the two names set, other texts empty, DeletionMark ' ',
// KursMin 9999999.99, KursMax 0.
TitleRecord MakeNewTitleRecord(std::string_view aktienname, std::string_view dosName);

// Opens DirectoryPrefix(Config.TitlePath) + "TITEL.DAT" for reading and
// writing, creating it empty when missing. A file that was open is closed
// first. 0 or a DOS-style error number (the file is then closed).
[[nodiscard]] Status OpenTitleFile();
// Closes the title file (reorganisation, restore); harmless when closed.
void CloseTitleFile();
bool TitleFileIsOpen();
// True when the open title file could only be opened for reading.
bool TitleFileReadOnly();
// True when the title file's name now names another file than the open
// one (another process replaced it).
bool TitleFileReplaced();
// OS path of the open title file ("" when closed).
const std::string& TitleFileOsPath();

// The code of an operation on the title file as a Status that names it.
Status TitleFileResult(int code, FileAction action);

// Reads record n into rec and stands at n again. 100 when n is at or past
// the last whole record (a partial tail record included); rec is unchanged
// on any failure. 6 when the file is not open.
[[nodiscard]] Status ReadTitle(std::int32_t n, TitleRecord& rec);
// Writes rec after the last whole record and stands at it.
[[nodiscard]] Status AppendTitle(const TitleRecord& rec);
// Writes rec at the current position (the record last read) and stands at
// it again.
[[nodiscard]] Status RewriteTitle(const TitleRecord& rec);
// Writes a copy of rec with DeletionMark '*' at the current position; the
// position then stands after it. rec itself is not changed.
[[nodiscard]] Status MarkTitleDeleted(const TitleRecord& rec);
// The current record position (the number of the record last read or
// appended).
std::int32_t TitleFilePosition();
// Number of whole records in the open title file.
[[nodiscard]] Status TitleRecordCount(std::int32_t& count);

// Reads up to `count` records from record `first` on in one block read;
// `got` is the number of whole records read. Does not move the position.
// For bulk loading; 0 or an error number.
[[nodiscard]] Status ReadTitleBlock(std::int32_t first, std::int32_t count, TitleRecord* out, std::int32_t& got);

}  // namespace zov
