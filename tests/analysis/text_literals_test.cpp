// Every text of the program lives in code page 437. A text literal with a
// letter outside ASCII must therefore be written with the _cp suffix,
// which converts it while compiling; one without it reaches the screen,
// the printer and the files as UTF-8 bytes ("m├╢glich" for "möglich").
// This test reads the sources of the subsystems whose texts are shown,
// printed or stored and lists every such literal. (The program shell and
// the platform layer also write to the host's own console, in UTF-8.)
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/files.h"

namespace zov {
namespace {

namespace fs = std::filesystem;

// Text literals holding a byte outside ASCII whose run of adjacent
// literals has no _cp suffix, as "file:line: literal".
std::vector<std::string> UnconvertedLiterals(const fs::path& file) {
  const std::string src = testing_support::ReadAll(file);
  std::vector<std::string> found;
  int line = 1;
  std::size_t i = 0;
  const std::size_t n = src.size();
  // One run of adjacent string literals (they join into one text).
  int runLine = 0;
  bool runWide = false, runConverted = false, inRun = false;
  std::string runText;
  auto endRun = [&] {
    if (inRun && runWide && !runConverted)
      found.push_back(file.filename().string() + ":" + std::to_string(runLine) + ": " + runText);
    inRun = runWide = runConverted = false;
    runText.clear();
  };
  while (i < n) {
    const char c = src[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (c == '/' && i + 1 < n && src[i + 1] == '/') {
      while (i < n && src[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && src[i + 1] == '*') {
      i += 2;
      while (i + 1 < n && !(src[i] == '*' && src[i + 1] == '/')) line += src[i++] == '\n';
      i += 2;
    } else if (c == '\'' && i > 0 && std::isxdigit(static_cast<unsigned char>(src[i - 1]))) {
      ++i;  // a digit separator
    } else if (c == '\'') {
      endRun();
      for (++i; i < n && src[i] != '\''; ++i)
        if (src[i] == '\\') ++i;
      ++i;
    } else if (c == '"') {
      if (!inRun) runLine = line;
      inRun = true;
      std::string text;
      for (++i; i < n && src[i] != '"'; ++i) {
        if (src[i] == '\\') text += src[i++];
        text += src[i];
        if (static_cast<unsigned char>(src[i]) >= 0x80) runWide = true;
      }
      ++i;
      runText += "\"" + text + "\"";
      if (src.compare(i, 3, "_cp") == 0) runConverted = true;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;  // between two literals of a run
    } else {
      if (!(c == '_' && inRun)) endRun();
      ++i;
    }
  }
  endRun();
  return found;
}

TEST(TextLiterals, EveryTextOutsideAsciiIsConvertedToTheCodePage) {
  const fs::path src = fs::path(ZOV_TEST_DATA_DIR) / ".." / ".." / "src";
  ASSERT_TRUE(fs::is_directory(src)) << src;
  std::vector<std::string> found;
  int files = 0;
  for (const char* folder : {"store", "ui", "analysis", "charts", "maintenance"}) {
    for (const auto& entry : fs::recursive_directory_iterator(src / folder)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      ++files;
      for (std::string& f : UnconvertedLiterals(entry.path())) found.push_back(std::move(f));
    }
  }
  EXPECT_GT(files, 20);
  std::string list;
  for (const std::string& f : found) list += f + "\n";
  EXPECT_TRUE(found.empty()) << list;
}

// The scanner itself on a small sample: what it must and must not report.
TEST(TextLiterals, ScannerFindsOnlyUnconvertedTexts) {
  const fs::path sample = fs::path(::testing::TempDir()) / "zov_literals_sample.cpp";
  std::ofstream(sample, std::ios::binary) << "// \"Prüfung\" in a comment\n"
                                          << "/* \"Größe\" */ int n = 1'000;\n"
                                          << "auto a = \"möglich\";\n"
                                          << "auto b = \"möglich\"_cp;\n"
                                          << "auto c = \"nach \"\n  \"Änderung\"_cp;\n"
                                          << "char d = 'x'; auto e = \"plain \\\" text\";\n"
                                          << "auto f = \"Ö\" \"ok\";\n";
  const std::vector<std::string> found = UnconvertedLiterals(sample);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], "zov_literals_sample.cpp:3: \"möglich\"");
  EXPECT_EQ(found[1], "zov_literals_sample.cpp:8: \"Ö\"\"ok\"");
  fs::remove(sample);
}

}  // namespace
}  // namespace zov
