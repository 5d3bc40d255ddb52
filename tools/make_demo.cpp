// make_demo <folder>: writes the demonstration data set into <folder>
// (the same as `zov demo <folder>`; scripts and tests call it by this name).
#include <cstdio>

#include "maintenance/demo_data.h"
#include "base/cp437.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Aufruf: make_demo <Verzeichnis>\n");
    return 2;
  }
  zov::DemoDataResult result;
  if (int rc = zov::WriteDemoData(argv[1], result)) {
    std::fprintf(stderr, "make_demo: %s (Fehler %d)\n", zov::Cp437ToUtf8(result.Failure).c_str(), rc);
    return 1;
  }
  std::printf("make_demo: %d Titel, %ld Kurss\xC3\xA4tze in %s\n", result.Titles, result.PriceRecords, argv[1]);
  return 0;
}
