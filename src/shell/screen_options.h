// The options of the program on the screen on the program's one command
// line parser: what runs when the line names no command.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace CLI {
class App;
class Error;
class Option;
}  // namespace CLI

namespace zov {

class ScreenOptions {
 public:
  // Declares the options on `app`; their values land in `options`.
  ScreenOptions(CLI::App& app, ProgramOptions& options);

  // The names of those given.
  std::vector<std::string> Given() const;
  // A parse of a line without a command that failed: the screen's help
  // (asked for after an adapter word) or a value missing at the end, with
  // the screen's usage on err. Result: the exit status, or kRunScreen
  // when the error is not the screen's to tell.
  int Failed(const CLI::Error& error, const std::vector<std::string>& args,
             const std::vector<std::string>& passedOver, std::ostream& err) const;
  // Completes the options from the words the parser passed over (the
  // first one chooses the adapter) and checks their values. Result:
  // kRunScreen, or the exit status after a message on err.
  int Take(const std::vector<std::string>& passedOver, std::ostream& err);

 private:
  CLI::App& app_;
  ProgramOptions& options_;
  CLI::Option* terminal_ = nullptr;
  CLI::Option* window_ = nullptr;
  CLI::Option* noMouse_ = nullptr;
  CLI::Option* drive_ = nullptr;
  CLI::Option* printer_ = nullptr;
  CLI::Option* graphics_ = nullptr;
};

}  // namespace zov
