#include "store/title_file.h"

#include <cstring>

#include "platform/files/files.h"
#include "platform/files/result_codes.h"
#include "store/config.h"

namespace zov {
namespace {

struct TitleFileState {
  int Fd = -1;
  std::int32_t Pos = 0;
  std::string OsPathName;
  bool ReadOnly = false;
  ~TitleFileState() { (void)CloseFile(Fd); }  // at exit: the records went out with their writes
};
TitleFileState g_title;

[[nodiscard]] int WriteRecordAt(const TitleRecord& rec, std::int64_t off) {
  return zov::WriteRecordAt(g_title.Fd, &rec, sizeof rec, off);
}

}  // namespace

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
  std::string os = OsPath(DirectoryPrefix(Config.TitlePath.View()) + std::string(kTitleFileName));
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
  g_title.Fd = fd;
  g_title.Pos = 0;
  g_title.OsPathName = os;
  g_title.ReadOnly = readOnly;
  return 0;
}

void CloseTitleFile() {
  // Every record went out with its own write, whose error was reported;
  // the close has nothing to add.
  (void)CloseFile(g_title.Fd);
  g_title.Pos = 0;
  g_title.OsPathName.clear();
  g_title.ReadOnly = false;
}

bool TitleFileReplaced() {
  if (g_title.Fd < 0) return false;
  FileStamp open = StampOfFile(g_title.Fd), named = StampOfPath(g_title.OsPathName);
  return open.Device != named.Device || open.Inode != named.Inode;
}

bool TitleFileIsOpen() { return g_title.Fd >= 0; }
bool TitleFileReadOnly() { return g_title.Fd >= 0 && g_title.ReadOnly; }
const std::string& TitleFileOsPath() { return g_title.OsPathName; }
std::int32_t TitleFilePosition() { return g_title.Pos; }

int TitleRecordCount(std::int32_t& count) {
  if (g_title.Fd < 0) return kNotOpen;
  std::int64_t size = 0;
  if (int rc = FileSize(g_title.Fd, size); rc != 0) return rc;
  count = static_cast<std::int32_t>(size / static_cast<std::int64_t>(kTitleRecordSize));
  return 0;
}

int ReadTitle(std::int32_t n, TitleRecord& rec) {
  if (g_title.Fd < 0) return kNotOpen;
  if (n < 0) return kReadPastEnd;
  TitleRecord tmp;
  std::size_t got = 0;
  if (int rc = ReadAt(g_title.Fd, &tmp, sizeof tmp, static_cast<std::int64_t>(n) * kTitleRecordSize, got); rc != 0)
    return rc;
  if (got != sizeof tmp) return kReadPastEnd;
  rec = tmp;
  g_title.Pos = n;
  return 0;
}

int ReadTitleBlock(std::int32_t first, std::int32_t count, TitleRecord* out, std::int32_t& got) {
  got = 0;
  if (g_title.Fd < 0) return kNotOpen;
  if (first < 0 || count <= 0) return 0;
  std::size_t have = 0;
  if (int rc = ReadAt(g_title.Fd, out, static_cast<std::size_t>(count) * kTitleRecordSize,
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
  g_title.Pos = count;
  return 0;
}

int RewriteTitle(const TitleRecord& rec) {
  if (g_title.Fd < 0) return kNotOpen;
  return WriteRecordAt(rec, static_cast<std::int64_t>(g_title.Pos) * kTitleRecordSize);
}

int MarkTitleDeleted(const TitleRecord& rec) {
  if (g_title.Fd < 0) return kNotOpen;
  TitleRecord copy = rec;
  copy.DeletionMark = '*';
  int rc = WriteRecordAt(copy, static_cast<std::int64_t>(g_title.Pos) * kTitleRecordSize);
  if (rc != 0) return rc;
  ++g_title.Pos;
  return 0;
}

}  // namespace zov
