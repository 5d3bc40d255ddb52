#include "maintenance/text_lines.h"

#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/result_codes.h"

namespace zov {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
// Raw bytes kept of one line: enough for kMaxTextLine characters of UTF-8.
constexpr std::size_t kMaxRawLine = kMaxTextLine * 4;
constexpr char kCtrlZ = 0x1A;

// Refills the buffer when it is used up. False at the end of the file or
// on a read error (both end the listing).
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
  r.Pos = 0;
  r.End = n;
  if (r.AtStart) {
    r.AtStart = false;
    // A UTF-8 signature at the start of the file is no part of line 1.
    if (r.End >= 3 && static_cast<unsigned char>(r.Buffer[0]) == 0xEF &&
        static_cast<unsigned char>(r.Buffer[1]) == 0xBB &&
        static_cast<unsigned char>(r.Buffer[2]) == 0xBF)
      r.Pos = 3;
    return Fill(r);
  }
  return true;
}

// Length of the incomplete UTF-8 sequence at the end of s (0 when none).
std::size_t PartialTail(std::string_view s) {
  std::size_t n = s.size();
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    auto b = static_cast<unsigned char>(s[n - back]);
    if ((b & 0xC0) == 0x80) continue;  // continuation byte: look further back
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    return static_cast<std::size_t>(len) > back ? back : 0;
  }
  return 0;
}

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
  r.FileEnd = false;
  r.AtStart = true;
  return 0;
}

void CloseTextLines(TextLineReader& r) {
  (void)CloseFile(r.Fd);  // only read
  r.OsPathName.clear();
  r.Pos = r.End = 0;
  r.FileEnd = true;
  r.Buffer.clear();
  r.Buffer.shrink_to_fit();
}

int RewindTextLines(TextLineReader& r) {
  if (r.Fd < 0) return kNotOpen;
  if (int rc = RewindFile(r.Fd); rc != 0) return rc;
  r.Pos = r.End = 0;
  r.FileEnd = false;
  r.AtStart = true;
  return 0;
}

bool TextLinesAtEnd(TextLineReader& r) {
  if (!Fill(r)) return true;
  return r.Buffer[r.Pos] == kCtrlZ;
}

int ReadTextLine(TextLineReader& r, std::string& line) {
  line.clear();
  if (TextLinesAtEnd(r)) return kReadPastEnd;
  std::string raw;
  bool truncated = false;
  for (;;) {
    if (!Fill(r)) break;
    const char* p = r.Buffer.data() + r.Pos;
    std::size_t avail = r.End - r.Pos;
    std::size_t i = 0;
    while (i < avail && p[i] != '\n' && p[i] != '\r' && p[i] != kCtrlZ) ++i;
    std::size_t keep = std::min(i, kMaxRawLine - std::min(kMaxRawLine, raw.size()));
    if (keep < i) truncated = true;
    raw.append(p, keep);
    r.Pos += i;
    if (i == avail) continue;  // the line goes on in the next block
    char mark = r.Buffer[r.Pos];
    if (mark == kCtrlZ) break;  // the end of a DOS text: no more lines follow
    ++r.Pos;
    if (mark == '\r' && Fill(r) && r.Buffer[r.Pos] == '\n') ++r.Pos;
    break;
  }
  line = ListingLineToCp437(raw, truncated);
  return 0;
}

std::string ListingLineToCp437(std::string_view raw, bool truncated) {
  bool ascii = true;
  for (char c : raw)
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  std::string out;
  if (ascii) {
    out.assign(raw.substr(0, std::min(raw.size(), kMaxTextLine)));
    return out;
  }
  std::string_view whole = raw;
  if (truncated) whole.remove_suffix(PartialTail(whole));
  if (IsValidUtf8(whole))
    out = Utf8ToCp437(whole, '?');
  else
    out.assign(raw);
  if (out.size() > kMaxTextLine) out.resize(kMaxTextLine);
  return out;
}

}  // namespace zov
