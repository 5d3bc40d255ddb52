// What the commands for scripts share: the data folder opened, a title
// named on the command line found.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "store/lists.h"

namespace zov {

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
