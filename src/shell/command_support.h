// What the commands for scripts share: paths and dates from the command
// line, the data folder opened, a title named on the command line found.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "store/lists.h"

namespace CLI {
class App;
}  // namespace CLI

namespace zov {

// CP437 text from the data folder as UTF-8 for the output: control bytes
// come out as their glyphs, never as escape sequences.
std::string U(std::string_view cp437);
// A path given on the command line, made absolute before the program
// moves into the data folder.
std::string Absolute(const std::string& path);
// "2024-06-03", "03.06.2024" or "20240603" as a DateKey; "" when none.
std::string DateArgKey(const std::string& text);
// Declares --data, the data folder, on a command (or on the program).
void AddDataOption(CLI::App& app, std::string& dataDir, const std::string& text = "Datenordner");
// Says on err when CONFIG.ZOV names folders that are gone (the data folder
// is used instead) and names every path that leads out of the data folder.
void NoteDataPaths(std::ostream& err);
// The data folder of a command (the working directory afterwards): the
// parameter record read (the defaults when there is none; nothing is
// written) and the title list loaded. False with a message on err.
bool OpenDataFolder(std::string dataDir, std::ostream& err);
// Every title a TITLE argument names by its name, its WPK or the name of
// its price file (without regard to case).
std::vector<TitleNode*> TitlesNamedBy(const std::string& utf8);
// The one title an argument names; nullptr after a message on err when it
// names none or more than one (then each with its WPK and price file).
TitleNode* RequireTitle(const std::string& name, std::ostream& err);

}  // namespace zov
