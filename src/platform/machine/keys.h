// Key names: the control characters the dialogs act on, the scan codes of
// extended keys, and KeyCode, the one number for any key (an ordinary key
// its character code, an extended key kExtended plus its scan code).
#pragma once

#include <cstdint>

// Scan codes of extended keys (the second read after a 0).
namespace scan {
inline constexpr std::uint8_t kShiftTab = 15;
inline constexpr std::uint8_t kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65,
                              kF8 = 66, kF9 = 67, kF10 = 68;
inline constexpr std::uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                              kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
inline constexpr std::uint8_t kAltF1 = 104;  // Alt-F1..Alt-F10 are 104..113
inline constexpr std::uint8_t kAlt1 = 120;   // Alt-1..Alt-9, Alt-0 are 120..129
// Alt with a letter (either case), or 0 when the character is no letter.
constexpr std::uint8_t AltLetter(char letter) {
  constexpr char kRows[] = "QWERTYUIOP\0\0\0\0ASDFGHJKL\0\0\0\0\0ZXCVBNM";
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
  if (letter < 'A' || letter > 'Z') return 0;
  for (int i = 0; i < static_cast<int>(sizeof(kRows)); ++i)
    if (kRows[i] == letter) return static_cast<std::uint8_t>(16 + i);
  return 0;
}
// Alt with a digit key of the top row (Alt-0 follows Alt-9).
constexpr std::uint8_t AltDigit(char digit) {
  return static_cast<std::uint8_t>(kAlt1 + (digit == '0' ? 9 : digit - '1'));
}
}  // namespace scan

namespace key {
// Control characters of ordinary keys.
inline constexpr int kCtrlC = 3, kCtrlG = 7, kBackspace = 8, kTab = 9, kLineFeed = 10, kEnter = 13,
                     kCtrlV = 22, kEsc = 27, kRubout = 127;
// KeyCode: an ordinary key's character code (0..255) or kExtended plus the
// scan code of an extended key, so that the two never meet.
inline constexpr int kExtended = 300;
constexpr int Extended(std::uint8_t scanCode) { return kExtended + scanCode; }
constexpr bool IsExtended(int code) { return code >= kExtended; }
// The number some dialogs compare against: the character of an ordinary
// key, the bare scan code of an extended one (so that, as those dialogs
// have always done, "H" acts like Up and ";" like F1).
constexpr int Folded(int code) { return IsExtended(code) ? code - kExtended : code; }
}  // namespace key
