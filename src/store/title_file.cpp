#include "store/title_file.h"

#include <cstring>

#include "platform/files/files.h"
#include "platform/files/result_codes.h"
#include "store/config.h"
#include "store/data_set.h"

namespace zov {
namespace {

[[nodiscard]] int WriteRecordAt(const TitleRecord& rec, std::int64_t off) {
  return zov::WriteRecordAt(Data().TitleFile.Fd, &rec, sizeof rec, off);
}

}  // namespace

TitleFileState::~TitleFileState() { Close(); }  // at exit: the records went out with their writes

void TitleFileState::Close() {
  // Every record went out with its own write, whose error was reported;
  // the close has nothing to add.
  (void)CloseFile(Fd);
  Pos = 0;
  OsPathName.clear();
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

int OpenTitleFile() {
  CloseTitleFile();
  std::string os = OsPath(DirectoryPrefix(Data().Config.TitlePath.View()) + std::string(kTitleFileName));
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
  if (rc != 0) return rc;
  Data().TitleFile.Fd = fd;
  Data().TitleFile.Pos = 0;
  Data().TitleFile.OsPathName = os;
  Data().TitleFile.ReadOnly = readOnly;
  return 0;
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

int TitleRecordCount(std::int32_t& count) {
  if (Data().TitleFile.Fd < 0) return kNotOpen;
  std::int64_t size = 0;
  if (int rc = FileSize(Data().TitleFile.Fd, size); rc != 0) return rc;
  count = static_cast<std::int32_t>(size / static_cast<std::int64_t>(kTitleRecordSize));
  return 0;
}

int ReadTitle(std::int32_t n, TitleRecord& rec) {
  if (Data().TitleFile.Fd < 0) return kNotOpen;
  if (n < 0) return kReadPastEnd;
  TitleRecord tmp;
  std::size_t got = 0;
  if (int rc = ReadAt(Data().TitleFile.Fd, &tmp, sizeof tmp, static_cast<std::int64_t>(n) * kTitleRecordSize, got); rc != 0)
    return rc;
  if (got != sizeof tmp) return kReadPastEnd;
  rec = tmp;
  Data().TitleFile.Pos = n;
  return 0;
}

int ReadTitleBlock(std::int32_t first, std::int32_t count, TitleRecord* out, std::int32_t& got) {
  got = 0;
  if (Data().TitleFile.Fd < 0) return kNotOpen;
  if (first < 0 || count <= 0) return 0;
  std::size_t have = 0;
  if (int rc = ReadAt(Data().TitleFile.Fd, out, static_cast<std::size_t>(count) * kTitleRecordSize,
                      static_cast<std::int64_t>(first) * kTitleRecordSize, have);
      rc != 0)
    return rc;
  got = static_cast<std::int32_t>(have / kTitleRecordSize);
  return 0;
}

int AppendTitle(const TitleRecord& rec) {
  std::int32_t count = 0;
  int rc = TitleRecordCount(count);
  if (rc != 0) return rc;
  // A partial tail record (interrupted write) is overwritten.
  rc = WriteRecordAt(rec, static_cast<std::int64_t>(count) * kTitleRecordSize);
  if (rc != 0) return rc;
  Data().TitleFile.Pos = count;
  return 0;
}

int RewriteTitle(const TitleRecord& rec) {
  if (Data().TitleFile.Fd < 0) return kNotOpen;
  return WriteRecordAt(rec, static_cast<std::int64_t>(Data().TitleFile.Pos) * kTitleRecordSize);
}

int MarkTitleDeleted(const TitleRecord& rec) {
  if (Data().TitleFile.Fd < 0) return kNotOpen;
  TitleRecord copy = rec;
  copy.DeletionMark = '*';
  int rc = WriteRecordAt(copy, static_cast<std::int64_t>(Data().TitleFile.Pos) * kTitleRecordSize);
  if (rc != 0) return rc;
  ++Data().TitleFile.Pos;
  return 0;
}

}  // namespace zov
