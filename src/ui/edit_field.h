// Masked field input: the one routine through which every dialog reads
// a typed value.
#pragma once

#include <string>
#include <string_view>

#include "ui/screen.h"

namespace zov {

// The insert mode is the machine's (TheMachine().InsertMode).

// Edits value (CP437) in place at screen column x, row y under the
// template; key receives the ending key: 13, 27, 59, 72, 73, 80 or 81.
void EditField(int x, int y, std::string& value, std::string_view tmpl, int& key);

}  // namespace zov
