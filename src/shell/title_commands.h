// The commands that make, change and delete titles: "zov title add",
// "zov title change", "zov title delete", with the rules of the title
// dialogs.
#pragma once

#include <ostream>
#include <string>

namespace CLI {
class App;
}

namespace zov {

struct TitleCommandArgs {
  std::string title;  // change, delete: the title (name, WPK or price file)
  std::string name, wpk, sector, index, exchange, nominal, reuters;
  // Which of the fields were given (change keeps the others).
  bool hasName = false, hasWpk = false, hasSector = false, hasIndex = false, hasExchange = false,
       hasNominal = false, hasReuters = false;
  bool yes = false;
  enum class Kind { None, Add, Change, Delete } kind = Kind::None;
};

// Adds the command "title" and its three sub-commands to the program's
// command line; the parsed values land in args (kept alive by the caller).
CLI::App* AddTitleCommands(CLI::App& app, std::string& dataDir, TitleCommandArgs& args);
// Runs the parsed title command. Result: the exit status.
int RunTitleCommand(const TitleCommandArgs& args, const std::string& dataDir, std::ostream& out, std::ostream& err);

// The bodies of the three commands; each is one write step of the folder.
int RunTitleAdd(const TitleCommandArgs& args, const std::string& dataDir, std::ostream& out, std::ostream& err);
int RunTitleChange(const TitleCommandArgs& args, const std::string& dataDir, std::ostream& out,
                   std::ostream& err);
int RunTitleDelete(const TitleCommandArgs& args, const std::string& dataDir, std::ostream& out,
                   std::ostream& err);

}  // namespace zov
