// The system parameter screen: title and price directories, printer type,
// backup drive and price entry mode of the parameter record.
#pragma once

#include <string>
#include <string_view>

namespace zov {

// A directory as typed: trimmed, at most 70 characters, '\' taken as '/',
// with a trailing '/' unless empty.
std::string NormaliseDirectory(std::string_view typed);

void SystemParameters();  // menu item "Ändern Parameter"

}  // namespace zov
