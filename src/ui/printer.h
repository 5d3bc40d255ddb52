// Printer access for the text printouts: readiness test, sending a string
// and the error line. Port 0 is the first parallel port (see
// platform/print/printer_port.h for what stands behind it on this system).
#pragma once

#include <cstdint>
#include <string_view>

namespace zov {

// The status byte of the last failed printer call; 0 until one fails.
std::uint8_t LastPrinterStatus();
void SetLastPrinterStatus(std::uint8_t status);

// False when the port's status has the time-out or the paper-out bit set;
// that status then becomes the last printer status.
bool PrinterReady(int port = 0);
// Sends the bytes of s unchanged (callers add CR LF themselves). Stops at
// the first byte the printer does not take, keeps its status and returns
// false; true when all were sent.
bool PrintString(std::string_view s, int port = 0);
// Writes "Fehler bei Zugriff auf Drucker: " and the kind of the last
// failure, then a line end, at the cursor of the current text window.
void PrinterError();
// The text PrinterError writes for a status byte (without the line end).
std::string_view PrinterErrorText(std::uint8_t status);
// Ends a printout and hands it to the printer (a print command gets its
// end of input here). False, with the last printer status set, when the
// printout could not be delivered; a printout is printed only when this
// returns true. Every printout calls it once at its end, also after a
// failure.
bool EndPrintJob(int port = 0);

}  // namespace zov
