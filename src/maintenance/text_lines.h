// Line reader for the text files the import reads: listings saved from the
// BTX service, by spreadsheets or by editors, in DOS or Unix form, CP437 or
// UTF-8. Reads in blocks, so memory stays the same whatever the file size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zov {

// Longest line the program keeps; the rest of a longer line is skipped.
inline constexpr std::size_t kMaxTextLine = 255;

struct TextLineReader {
  int Fd = -1;
  std::string OsPathName;
  std::vector<char> Buffer;  // one block of the file
  std::size_t Pos = 0;       // next unread byte in Buffer
  std::size_t End = 0;       // bytes held in Buffer
  bool FileEnd = false;      // no more bytes after Buffer[End)
  bool AtStart = true;       // nothing read yet (a UTF-8 signature may follow)

  TextLineReader() = default;
  TextLineReader(const TextLineReader&) = delete;
  TextLineReader& operator=(const TextLineReader&) = delete;
  ~TextLineReader();
  bool IsOpen() const { return Fd >= 0; }
};

// Opens a text file for reading (the name is found without regard to case).
// 0 or a DOS-style error number (2 when there is no such file).
int OpenTextLines(std::string_view cp437Path, TextLineReader& reader);
void CloseTextLines(TextLineReader& reader);
// Back to the first line. 0 or an error number.
int RewindTextLines(TextLineReader& reader);
// True when no line is left (the end of the file, or a Ctrl-Z that ends a
// DOS text file). A read error also counts as the end.
bool TextLinesAtEnd(TextLineReader& reader);
// Reads the next line as CP437 text of at most kMaxTextLine characters.
// A line ends at CR LF, LF or a lone CR; the end marks are not part of it.
// 0, 100 at the end of the file, or an error number.
int ReadTextLine(TextLineReader& reader, std::string& line);

// The raw bytes of one line as CP437: a line that is valid UTF-8 and holds
// characters beyond ASCII is converted (characters without a CP437 form
// become '?'), any other line is taken as CP437 bytes as it is. The result
// is cut to kMaxTextLine characters. `truncated` tells that the raw bytes
// were already cut short while reading (a partial last character is then
// not held against the UTF-8 test).
std::string ListingLineToCp437(std::string_view raw, bool truncated = false);

}  // namespace zov
