#include "store/title_file.h"

#include <cstring>

#include "platform/files/files.h"
#include "platform/files/result_codes.h"
#include "store/config.h"
#include "store/data_set.h"

namespace zov {
namespace {

// The title file as a failure names it: the path it was opened by, or
// the one it would be opened by.
std::string TitleFileShown() {
  const std::string& shown = Data().TitleFile.Shown;
  return shown.empty() ? DirectoryPrefix(Data().Config.TitlePath.View()) + std::string(kTitleFileName) : shown;
}


[[nodiscard]] Status WriteRecordAt(const TitleRecord& rec, std::int64_t off) {
  return TitleFileResult(zov::WriteRecordAt(Data().TitleFile.Fd, &rec, sizeof rec, off), FileAction::Write);
}

}  // namespace

Status TitleFileResult(int code, FileAction action) {
  return code == kOk ? Status() : Status(code, action, FileKind::TitleFile, TitleFileShown());
}

TitleFileState::~TitleFileState() { Close(); }  // at exit: the records went out with their writes

void TitleFileState::Close() {
  // Every record went out with its own write, whose error was reported;
  // the close has nothing to add.
  (void)CloseFile(Fd);
  Pos = 0;
  OsPathName.clear();
  Shown.clear();
  ReadOnly = false;
}

TitleRecord MakeNewTitleRecord(std::string_view aktienname, std::string_view dosName) {
  TitleRecord r;
  r.Aktienname.Set(aktienname);
  r.DosName.Set(dosName);
  r.DeletionMark = ' ';
  (void)EncodeFloat48(kNoKursMin, r.KursMin);  // constants: both fit
  (void)EncodeFloat48(0.0, r.KursMax);
  return r;
}

Status OpenTitleFile() {
  CloseTitleFile();
  std::string shown = DirectoryPrefix(Data().Config.TitlePath.View()) + std::string(kTitleFileName);
  std::string os = OsPath(shown);
  int fd = -1;
  bool readOnly = false;
  int rc = OpenFileForWriting(os, WriteOpen::OpenOrCreate, fd);
  if (rc != 0 && (FileMayOnlyBeRead(os) || IsLinkPath(os))) {
    // A title file that may only be read is read; writes to it then fail
    // and are reported like any other write error. So is a link to a file
    // elsewhere: it is read through, never written through.
    rc = OpenFileForReading(os, fd);
    readOnly = rc == 0;
  }
  if (rc != 0) return Status(rc, FileAction::Open, FileKind::TitleFile, std::move(shown));
  Data().TitleFile.Fd = fd;
  Data().TitleFile.Pos = 0;
  Data().TitleFile.OsPathName = os;
  Data().TitleFile.Shown = std::move(shown);
  Data().TitleFile.ReadOnly = readOnly;
  return {};
}

void CloseTitleFile() { Data().TitleFile.Close(); }

bool TitleFileReplaced() {
  if (Data().TitleFile.Fd < 0) return false;
  FileStamp open = StampOfFile(Data().TitleFile.Fd), named = StampOfPath(Data().TitleFile.OsPathName);
  return open.Device != named.Device || open.Inode != named.Inode;
}

bool TitleFileIsOpen() { return Data().TitleFile.Fd >= 0; }
bool TitleFileReadOnly() { return Data().TitleFile.Fd >= 0 && Data().TitleFile.ReadOnly; }
const std::string& TitleFileOsPath() { return Data().TitleFile.OsPathName; }
std::int32_t TitleFilePosition() { return Data().TitleFile.Pos; }

Status TitleRecordCount(std::int32_t& count) {
  if (Data().TitleFile.Fd < 0) return TitleFileResult(kNotOpen, FileAction::Read);
  std::int64_t size = 0;
  if (int rc = FileSize(Data().TitleFile.Fd, size); rc != 0) return TitleFileResult(rc, FileAction::Read);
  count = static_cast<std::int32_t>(size / static_cast<std::int64_t>(kTitleRecordSize));
  return {};
}

Status ReadTitle(std::int32_t n, TitleRecord& rec) {
  if (Data().TitleFile.Fd < 0) return TitleFileResult(kNotOpen, FileAction::Read);
  if (n < 0) return TitleFileResult(kReadPastEnd, FileAction::Read);
  TitleRecord tmp;
  std::size_t got = 0;
  if (int rc = ReadAt(Data().TitleFile.Fd, &tmp, sizeof tmp, static_cast<std::int64_t>(n) * kTitleRecordSize, got); rc != 0)
    return TitleFileResult(rc, FileAction::Read);
  if (got != sizeof tmp) return TitleFileResult(kReadPastEnd, FileAction::Read);
  rec = tmp;
  Data().TitleFile.Pos = n;
  return {};
}

Status ReadTitleBlock(std::int32_t first, std::int32_t count, TitleRecord* out, std::int32_t& got) {
  got = 0;
  if (Data().TitleFile.Fd < 0) return TitleFileResult(kNotOpen, FileAction::Read);
  if (first < 0 || count <= 0) return {};
  std::size_t have = 0;
  if (int rc = ReadAt(Data().TitleFile.Fd, out, static_cast<std::size_t>(count) * kTitleRecordSize,
                      static_cast<std::int64_t>(first) * kTitleRecordSize, have);
      rc != 0)
    return TitleFileResult(rc, FileAction::Read);
  got = static_cast<std::int32_t>(have / kTitleRecordSize);
  return {};
}

Status AppendTitle(const TitleRecord& rec) {
  std::int32_t count = 0;
  if (Status st = TitleRecordCount(count); !st.ok()) return st;
  // A partial tail record (interrupted write) is overwritten.
  if (Status st = WriteRecordAt(rec, static_cast<std::int64_t>(count) * kTitleRecordSize); !st.ok()) return st;
  Data().TitleFile.Pos = count;
  return {};
}

Status RewriteTitle(const TitleRecord& rec) {
  if (Data().TitleFile.Fd < 0) return TitleFileResult(kNotOpen, FileAction::Write);
  return WriteRecordAt(rec, static_cast<std::int64_t>(Data().TitleFile.Pos) * kTitleRecordSize);
}

Status MarkTitleDeleted(const TitleRecord& rec) {
  if (Data().TitleFile.Fd < 0) return TitleFileResult(kNotOpen, FileAction::Write);
  TitleRecord copy = rec;
  copy.DeletionMark = '*';
  if (Status st = WriteRecordAt(copy, static_cast<std::int64_t>(Data().TitleFile.Pos) * kTitleRecordSize); !st.ok())
    return st;
  ++Data().TitleFile.Pos;
  return {};
}

}  // namespace zov
