// The result of an operation on a file of the data set: the result code
// (platform/files/result_codes.h) together with the file it concerns and what
// was done to it, so that the one place that reports it can name both.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/files/result_codes.h"

namespace zov {

// What was done to the file when it failed.
enum class FileAction : std::uint8_t { Open, Read, Write };

// Which file of the data set it is.
enum class FileKind : std::uint8_t {
  PriceFile,    // a title's price file
  ScratchFile,  // a temporary file of an operation
  TitleFile,    // TITEL.DAT
};

class Status {
 public:
  Status() = default;
  Status(int code, FileAction action, FileKind kind, std::string file)
      : code_(code), action_(action), kind_(kind), file_(std::move(file)) {}

  static Status Ok() { return {}; }
  // The code as a Status about `file` (ok when the code is 0).
  static Status Of(int code, FileAction action, FileKind kind, std::string_view file) {
    return code == kOk ? Status() : Status(code, action, kind, std::string(file));
  }

  bool ok() const { return code_ == kOk; }
  int code() const { return code_; }
  FileAction action() const { return action_; }
  FileKind kind() const { return kind_; }
  // The file as the user knows it (CP437 program path).
  const std::string& file() const { return file_; }

  // The message of the failure (CP437), e.g. "Fehler beim Schreiben der
  // Kursdatei", which a box shows above the file's name.
  std::string_view what() const;

  // Compares the code alone: a result is checked against 0 or against one
  // of the expected codes (kNoSuchRecord, kReadPastEnd) as before.
  friend bool operator==(const Status& st, int code) { return st.code_ == code; }

 private:
  int code_ = kOk;
  FileAction action_ = FileAction::Open;
  FileKind kind_ = FileKind::PriceFile;
  std::string file_;
};

// The code, and for a failure what failed and the file (test output).
void PrintTo(const Status& st, std::ostream* os);

}  // namespace zov
