#include "maintenance/text_lines.h"

#include <algorithm>
#include <cstring>

#include "base/cp437.h"
#include "platform/files/files.h"
#include "platform/files/result_codes.h"

namespace zov {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
// A window of the file read last first holds at least one whole line.
constexpr std::size_t kWindowSize = 2 * kMaxTextLine + 16;
constexpr char kCtrlZ = 0x1A;

// Refills the buffer when it is used up. False at the end of the file, on a
// read error (both end the listing) or when the first block shows binary
// data.
bool Fill(TextLineReader& r) {
  if (r.Pos < r.End) return true;
  if (r.FileEnd || r.Fd < 0) return false;
  if (r.Buffer.size() != kBlockSize) r.Buffer.resize(kBlockSize);
  std::size_t n = 0;
  if (ReadNext(r.Fd, r.Buffer.data(), r.Buffer.size(), n) != 0 || n == 0) {
    r.FileEnd = true;
    r.Pos = r.End = 0;
    return false;
  }
  r.NextAt += static_cast<std::int64_t>(n);
  r.Pos = 0;
  r.End = n;
  if (r.AtStart) {
    r.AtStart = false;
    // No text holds a NUL byte.
    if (std::memchr(r.Buffer.data(), 0, n) != nullptr) {
      r.Error = kNotTextFile;
      r.FileEnd = true;
      r.Pos = r.End = 0;
      return false;
    }
    // A UTF-8 signature at the start of the file is no part of line 1.
    if (r.End >= 3 && static_cast<unsigned char>(r.Buffer[0]) == 0xEF &&
        static_cast<unsigned char>(r.Buffer[1]) == 0xBB &&
        static_cast<unsigned char>(r.Buffer[2]) == 0xBF)
      r.Pos = 3;
    return Fill(r);
  }
  return true;
}

bool LineEndOrCtrlZ(char c) { return c == '\n' || c == '\r' || c == kCtrlZ; }

// True when nothing but line ends and Ctrl-Z follow Buffer[from) up to the
// end of the file: a Ctrl-Z before them is the old end-of-file mark.
bool OnlyLineEndsFollow(const TextLineReader& r, std::size_t from) {
  for (std::size_t i = from; i < r.End; ++i)
    if (!LineEndOrCtrlZ(r.Buffer[i])) return false;
  if (r.FileEnd) return true;
  char block[4096];
  for (std::int64_t at = r.NextAt;;) {
    std::size_t got = 0;
    if (ReadAt(r.Fd, block, sizeof block, at, got) != 0) return false;
    if (got == 0) return true;
    for (std::size_t i = 0; i < got; ++i)
      if (!LineEndOrCtrlZ(block[i])) return false;
    at += static_cast<std::int64_t>(got);
  }
}

std::int64_t OffsetOfPos(const TextLineReader& r) { return r.NextAt - static_cast<std::int64_t>(r.End - r.Pos); }

// Reads Starts[index]'s line from a window of the file ending where it
// ends.
int ReadReversedLine(TextLineReader& r, std::string& line) {
  std::size_t k = --r.Left;
  std::int64_t from = r.Starts[k];
  std::int64_t to = k + 1 < r.Starts.size() ? r.Starts[k + 1] : r.StartsEnd;
  if (r.WindowAt < 0 || from < r.WindowAt || to > r.WindowAt + static_cast<std::int64_t>(r.End)) {
    if (r.Buffer.size() != kWindowSize) r.Buffer.resize(kWindowSize);
    std::int64_t at = std::max<std::int64_t>(0, to - static_cast<std::int64_t>(kWindowSize));
    std::size_t got = 0;
    int rc = ReadAt(r.Fd, r.Buffer.data(), static_cast<std::size_t>(to - at), at, got);
    if (rc != 0) return rc;
    if (at + static_cast<std::int64_t>(got) < to || from < at) return kReadPastEnd;
    r.WindowAt = at;
    r.End = got;
  }
  std::string_view bytes(r.Buffer.data() + (from - r.WindowAt), static_cast<std::size_t>(to - from));
  while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.remove_suffix(1);
  if (bytes.find(kCtrlZ) != std::string_view::npos) r.Fault = LineFault::CtrlZ;
  r.LineNumber = r.FirstNumber + static_cast<int>(k);
  r.LineStartAt = from;
  r.LineEndAt = to;
  ListingLineToCp437(bytes, line);
  return 0;
}

bool ReadingReversed(const TextLineReader& r) { return r.Reversed && r.SkipBefore == 0; }

}  // namespace

TextLineReader::~TextLineReader() { CloseTextLines(*this); }

int OpenTextLines(std::string_view cp437Path, TextLineReader& r) {
  CloseTextLines(r);
  std::string os = ResolveExistingPath(cp437Path);
  if (os.empty()) return kFileNotFound;
  int fd = -1;
  if (int rc = OpenFileForReading(os, fd); rc != 0) return rc;
  r.Fd = fd;
  r.OsPathName = os;
  r.Pos = r.End = 0;
  r.NextAt = 0;
  r.FileEnd = false;
  r.AtStart = true;
  r.Error = 0;
  r.LineNumber = 0;
  r.Reversed = false;
  r.Starts.clear();
  return 0;
}

void CloseTextLines(TextLineReader& r) {
  (void)CloseFile(r.Fd);  // only read
  r.OsPathName.clear();
  r.Pos = r.End = 0;
  r.FileEnd = true;
  r.Reversed = false;
  r.Buffer.clear();
  r.Buffer.shrink_to_fit();
  r.Starts.clear();
  r.Starts.shrink_to_fit();
}

int RewindTextLines(TextLineReader& r) {
  if (r.Fd < 0) return kNotOpen;
  if (int rc = RewindFile(r.Fd); rc != 0) return rc;
  r.Pos = r.End = 0;
  r.NextAt = 0;
  r.FileEnd = false;
  r.AtStart = true;
  r.LineNumber = 0;
  if (r.Reversed) {
    r.SkipBefore = static_cast<std::size_t>(r.FirstNumber - 1);
    r.Left = r.Starts.size();
    r.WindowAt = -1;
  }
  return 0;
}

bool TextLinesAtEnd(TextLineReader& r) {
  if (ReadingReversed(r)) return r.Left == 0;
  if (!Fill(r)) return true;
  if (r.Buffer[r.Pos] != kCtrlZ || !OnlyLineEndsFollow(r, r.Pos + 1)) return false;
  r.FileEnd = true;
  r.Pos = r.End = 0;
  return true;
}

int ReadTextLine(TextLineReader& r, std::string& line) {
  line.clear();
  r.Fault = LineFault::None;
  if (ReadingReversed(r)) {
    if (r.Left == 0) return kReadPastEnd;
    return ReadReversedLine(r, line);
  }
  if (TextLinesAtEnd(r)) return r.Error != 0 ? r.Error : kReadPastEnd;
  std::string& raw = r.Raw;
  raw.clear();
  r.LineStartAt = OffsetOfPos(r);
  for (;;) {
    if (!Fill(r)) break;
    const char* p = r.Buffer.data() + r.Pos;
    std::size_t avail = r.End - r.Pos;
    std::size_t i = 0;
    while (i < avail && !LineEndOrCtrlZ(p[i])) ++i;
    if (raw.size() + i > kMaxTextLine) {
      r.Error = kNotTextFile;
      r.FileEnd = true;
      r.Pos = r.End = 0;
      return kNotTextFile;
    }
    raw.append(p, i);
    r.Pos += i;
    if (i == avail) continue;  // the line goes on in the next block
    char mark = r.Buffer[r.Pos];
    if (mark == kCtrlZ) {
      if (OnlyLineEndsFollow(r, r.Pos + 1)) {
        // The end of a DOS text: no more lines follow.
        r.LineEndAt = OffsetOfPos(r);
        r.FileEnd = true;
        r.Pos = r.End = 0;
        ++r.LineNumber;
        ListingLineToCp437(raw, line);
        return 0;
      }
      // Inside the file it is no end: its line is read on, and refused.
      r.Fault = LineFault::CtrlZ;
      raw += mark;
      ++r.Pos;
      continue;
    }
    ++r.Pos;
    if (mark == '\r' && Fill(r) && r.Buffer[r.Pos] == '\n') ++r.Pos;
    break;
  }
  r.LineEndAt = OffsetOfPos(r);
  ++r.LineNumber;
  ListingLineToCp437(raw, line);
  if (r.Reversed && r.SkipBefore > 0 && --r.SkipBefore == 0) {
    r.WindowAt = -1;  // the block read is no window of the lines that follow
    r.End = r.Pos = 0;
  }
  return 0;
}

void ReadLinesReversed(TextLineReader& r, std::vector<std::int64_t> starts, std::int64_t end, int firstNumber) {
  r.Reversed = true;
  r.Starts = std::move(starts);
  r.Left = r.Starts.size();
  r.StartsEnd = end;
  r.FirstNumber = firstNumber;
  r.WindowAt = -1;
  // The lines before the first of them are read in file order first.
  r.SkipBefore = firstNumber - 1 > r.LineNumber ? static_cast<std::size_t>(firstNumber - 1 - r.LineNumber) : 0;
  if (r.SkipBefore == 0) r.Pos = r.End = 0;
}

void ListingLineToCp437(std::string_view raw, std::string& out) {
  bool ascii = true;
  for (char c : raw)
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  if (!ascii && IsValidUtf8(raw))
    out = Utf8ToCp437(raw, '?');
  else
    out.assign(raw);
}

std::string ListingLineToCp437(std::string_view raw) {
  std::string out;
  ListingLineToCp437(raw, out);
  return out;
}

}  // namespace zov
