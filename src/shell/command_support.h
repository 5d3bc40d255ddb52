// Pieces the commands share: paths and dates from the command line, the
// data folder opened for a command, titles named on the command line.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace zov {

struct TitleNode;

// CP437 text as UTF-8 for the output.
std::string U(std::string_view cp437);
// A path given on the command line, made absolute before the program
// moves into the data folder.
std::string Absolute(const std::string& path);
// "2024-06-03", "03.06.2024" or "20240603" as a DateKey; "" when none.
std::string DateArgKey(const std::string& text);
// The data folder of a command: the parameter record read (the defaults
// when there is none; nothing is written) and the title list loaded.
// False with a message on err.
bool OpenDataFolder(const std::string& dataDir, std::ostream& err);
// A title by its name, its WPK or the name of its price file; null with a
// message on err.
TitleNode* RequireTitle(const std::string& name, std::ostream& err);

}  // namespace zov
