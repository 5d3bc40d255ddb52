// Shared by the fuzz targets: a scratch data folder of the process, made
// current on first use, a way to put the input bytes in a file there, and
// scripted input for the dialogs on the headless back end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zov::fuzz {

// The scratch folder (with '/' at the end); made and entered on first call.
const std::string& ScratchDir();
// Writes the bytes as `name` in the scratch folder (replacing it).
void WriteScratchFile(const char* name, const std::uint8_t* data, std::size_t size);
// Removes everything in the scratch folder (folders too).
void ClearScratchDir();
// The whole content of a file (empty when it cannot be read).
std::vector<std::uint8_t> FileBytes(const std::string& path);

// A small data folder in the scratch folder: CONFIG defaults with the
// scratch folder as title and price path, TITEL.DAT with four titles
// (Allianz 840400, Bayer 723610, Conti 543900 without prices, Daimler
// 550000) and their price files, the title list loaded. The files are
// made once and copied back on every later call (fast).
void MakeDataFolder();

// Starts a fresh headless back end (screen, keys, mouse, clock) whose
// program stops soon after the script has run out, with the toolkit's
// input state reset.
void StartScriptedScreen(bool mouse);
// Turns bytes into script events (keys, extended keys, clicks, mouse
// moves and buttons, pauses), at most maxEvents of them:
//   00 ss       extended key with scan code ss
//   01-7E       that key (control keys, typed characters)
//   7F          Ctrl-Break
//   80-9F       that CP437 byte (umlauts among them)
//   A0-DF       one of the common extended keys (F1-F10, arrows, pages, Ins, Del)
//   E0-EF cc rr click (left, right on odd codes) on a text cell
//   F0-F7 xx yy mouse moved to a pixel
//   F8-FB       mouse buttons held (low two bits)
//   FC-FF tt    pause of (tt % 32) * 10 ms (1 s in all at most)
// Returns the bytes used.
std::size_t QueueScript(const std::uint8_t* data, std::size_t size, std::size_t maxEvents = 400);
// Runs body with the script queued. The script running out (the headless
// back end's ScriptExhausted) and a program end (ProgramHalt) are ordinary
// ends; any other exception escapes to the fuzzer as a fault. True when
// body returned by itself.
bool PlayScript(const std::function<void()>& body);
// An invariant of the program does not hold: prints what and aborts.
[[noreturn]] void Fault(const std::string& what);

}  // namespace zov::fuzz
