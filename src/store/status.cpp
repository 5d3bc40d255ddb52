/*
 * Gives a Status its message text, chosen by file kind and then action, and prints a status for
 * tests: an ok one as its code alone, a failure with its message and file in parentheses.
 */
#include "store/status.h"

#include <ostream>

#include "base/cp437.h"

namespace zov {
namespace {

// By FileKind, then by FileAction.
constexpr std::string_view kWhat[3][3] = {
    {"Fehler beim Öffnen der Kursdatei"_cp, "Fehler beim Lesen der Kursdatei", "Fehler beim Schreiben der Kursdatei"},
    {"Fehler beim Öffnen der temporären Datei"_cp, "Fehler beim Lesen der temporären Datei"_cp,
     "Fehler beim Schreiben der temporären Datei"_cp},
    {"Fehler beim Öffnen der Titeldatei"_cp, "Fehler beim Lesen der Titeldatei", "Fehler beim Schreiben der Titeldatei"},
};

}  // namespace

std::string_view Status::what() const {
  // For example, TitleFile with Write picks row 2, column 2: "Fehler beim Schreiben der
  // Titeldatei".
  return kWhat[static_cast<std::size_t>(kind_)][static_cast<std::size_t>(action_)];
}

void PrintTo(const Status& st, std::ostream* os) {
  *os << st.code();
  if (!st.ok()) *os << " (" << st.what() << ' ' << st.file() << ')';
}

}  // namespace zov
