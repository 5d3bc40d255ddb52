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

// Longest line of a text file, in bytes without its end marks. A longer
// line, or a NUL byte in the first block, makes the file no text file.
inline constexpr std::size_t kMaxTextLine = 64 * 1024;
// The result of a file that is no text file (binary data, or a line
// longer than kMaxTextLine).
inline constexpr int kNotTextFile = -40;

// What was wrong with the line just read.
enum class LineFault : std::uint8_t {
  None,
  CtrlZ,  // a Ctrl-Z (the old end-of-file mark) inside the file
};

struct TextLineReader {
  int Fd = -1;
  std::string OsPathName;
  std::vector<char> Buffer;  // one block of the file
  std::size_t Pos = 0;       // next unread byte in Buffer
  std::size_t End = 0;       // bytes held in Buffer
  std::int64_t NextAt = 0;   // file offset after Buffer[End)
  bool FileEnd = false;      // no more bytes after Buffer[End)
  bool AtStart = true;       // nothing read yet (a UTF-8 signature may follow)
  int Error = 0;             // kNotTextFile once the file showed itself as none
  int LineNumber = 0;        // number of the line just read (1 the first)
  LineFault Fault = LineFault::None;  // of the line just read
  std::int64_t LineStartAt = 0;       // file offsets of the line just read,
  std::int64_t LineEndAt = 0;         // its end marks included
  std::string Raw;                    // the raw bytes of the line (kept for its capacity)

  // Lines read last first (ReadLinesReversed).
  bool Reversed = false;
  std::vector<std::int64_t> Starts;   // start offset of each line, in file order
  std::size_t Left = 0;               // lines of Starts not read yet (the first ones)
  std::int64_t StartsEnd = 0;         // where the last line of Starts ends
  int FirstNumber = 0;                // number of the line Starts[0]
  std::int64_t WindowAt = 0;          // file offset of Buffer[0] in that mode
  std::size_t SkipBefore = 0;         // lines before Starts[0], read in file order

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
// Back to the first line (lines read last first stay so). 0 or an error number.
int RewindTextLines(TextLineReader& reader);
// True when no line is left (the end of the file, or a Ctrl-Z followed by
// nothing but line ends). A read error, or a file that is no text file
// (reader.Error), also counts as the end.
bool TextLinesAtEnd(TextLineReader& reader);
// Reads the next line as CP437 text (at most kMaxTextLine bytes). A line
// ends at CR LF, LF or a lone CR; the end marks are not part of it. A
// Ctrl-Z inside the file stays in its line and sets reader.Fault.
// 0, 100 at the end of the file, kNotTextFile, or an error number.
int ReadTextLine(TextLineReader& reader, std::string& line);

// The lines starting at `starts` (file offsets in file order, the last
// ending at `end`; the first has the number `firstNumber`) are read last
// first, after the lines before them in file order. Memory: the table
// only. A rewind reads the lines before them in file order again, then
// these last first.
void ReadLinesReversed(TextLineReader& reader, std::vector<std::int64_t> starts, std::int64_t end,
                       int firstNumber);

// The raw bytes of one line as CP437: a line that is valid UTF-8 and holds
// characters beyond ASCII is converted (characters without a CP437 form
// become '?'), any other line is taken as CP437 bytes as it is.
std::string ListingLineToCp437(std::string_view raw);
void ListingLineToCp437(std::string_view raw, std::string& out);

}  // namespace zov
