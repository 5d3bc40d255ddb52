// The first parallel printer port "LPT1" on this system. A PC program talks
// to the printer through the firmware (status, print a character); here the
// port is a target the user chooses:
//   "file:PATH"      an ordinary file that printouts are appended to,
//   "device:PATH"    a printer device (parallel or USB port, /dev/usb/lp0),
//   "command:CMD"    a command run by /bin/sh that receives the raw bytes of
//                    each printout on its standard input (a print queue),
//   "pdf:DIR"        each printout laid out as pages (platform/print/escp_pdf.h)
//                    and written as a new PDF file DIR/ZOV0001.PDF,
//                    ZOV0002.PDF, ... (the folder is made when missing, no
//                    file is ever overwritten); "pdf:" is the current folder,
//   "lp:QUEUE"       each printout as PDF handed to the system's print
//                    command ("lp", else "lpr") as a job for the queue
//                    QUEUE; "lp:" is the default queue,
//   PATH             a bare path is a file.
// The target is the setting "LPT1" (settings file, command line); without
// one it is "pdf:" in the current directory (the program's data folder),
// so printing works without any set-up. The target comes only from the
// user's settings or the command line, never from data. The paper of the
// PDF targets is the setting "PAPIER": "A4" (the default) or "Letter".
//
// Bytes go straight through (raw, ESC/P control codes unchanged). The bytes
// of one printout collect in a job: the file or device is opened with the
// first byte and closed by PrinterPortFinish; a command is started with the
// first byte and gets its end of input at PrinterPortFinish, which waits for
// it. The PDF targets collect the bytes of a printout and write or hand on
// its PDF at PrinterPortFinish. A printout counts as printed only when
// PrinterPortFinish succeeds (for a queue: the print command took the job).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/print/escp_pdf.h"

namespace zov {

// Status byte bits, as the firmware reports them.
inline constexpr std::uint8_t kPrinterTimeOut = 0x01;
inline constexpr std::uint8_t kPrinterIoError = 0x08;
inline constexpr std::uint8_t kPrinterSelected = 0x10;
inline constexpr std::uint8_t kPrinterOutOfPaper = 0x20;
inline constexpr std::uint8_t kPrinterNotBusy = 0x80;
// A ready printer: not busy and selected.
inline constexpr std::uint8_t kPrinterStatusOk = kPrinterNotBusy | kPrinterSelected;
// A printer that cannot be reached or fails to take data: the error and
// paper-out lines together, as the port shows a printer that is off line.
inline constexpr std::uint8_t kPrinterStatusFailed = kPrinterIoError | kPrinterOutOfPaper;
// The bits that mean "this byte was not printed".
inline constexpr std::uint8_t kPrinterFailureBits = kPrinterTimeOut | kPrinterOutOfPaper;

enum class PrinterTargetKind { File, Device, Command, Pdf, Queue };

struct PrinterTarget {
  PrinterTargetKind Kind = PrinterTargetKind::Pdf;
  // OS path (UTF-8), command text or queue name; for Pdf and Queue it may
  // be empty (the current folder, the default queue).
  std::string Where;
};

inline constexpr std::string_view kDefaultPrinterTarget = "pdf:";
inline constexpr std::string_view kPaperSetting = "PAPIER";
// How long a write may wait for a printer that does not take data.
inline constexpr int kPrinterTimeOutMs = 30000;

// Parses a target text (forms above); false when it names nothing, and for
// a queue name that is not one (only letters, digits and "_.-@/+", not
// starting with "-": the name reaches the print command as one argument and
// can never be taken for an option).
[[nodiscard]] bool ParsePrinterTarget(std::string_view spec, PrinterTarget& out);
// Sets the target of LPT1 over the setting; an empty text goes back to the
// setting (or the default). A printout in progress is finished first.
// false (target unchanged) when the text names nothing.
[[nodiscard]] bool SetPrinterTarget(std::string_view spec);
const PrinterTarget& CurrentPrinterTarget();

// Printer services of port 0 (every other port reports a time-out).
// Status: ready (kPrinterStatusOk) when the target can be opened for
// writing; a command counts as ready when the shell can be run, a PDF
// folder when it is writable or can be made, a queue when a print command
// is on the search path.
[[nodiscard]] std::uint8_t PrinterPortStatus(int port);
// Sends bytes; `sent` is how many were taken. The result is the status
// after the last byte sent: kPrinterStatusOk, or failure bits (time-out for
// a printer that took nothing for kPrinterTimeOutMs, paper out for a
// printer device that says so, else kPrinterStatusFailed).
[[nodiscard]] std::uint8_t PrinterPortWrite(int port, std::string_view bytes, std::size_t& sent);
// Ends the printout: closes the file or device, or ends the command's input
// and waits for it, or writes the PDF file or hands it to the print command.
// kPrinterStatusOk when everything was delivered (also when nothing was
// sent), kPrinterStatusFailed when the job had failed, the close or the PDF
// failed or the (print) command did not end with exit code 0.
[[nodiscard]] std::uint8_t PrinterPortFinish(int port);
// True while a printout has bytes in progress (opened and not finished).
bool PrinterJobOpen();

// The name of the file the last printout to a "pdf:" target was written to
// (OS path), "" when it was not written.
const std::string& LastPdfPrintout();

// The paper of the PDF targets (the setting "PAPIER"; A4 when not known).
PaperSize PrinterPaper();
// True when printouts to LPT1 become PDF documents ("pdf:", "lp:").
bool PrinterTargetTakesPdf();
// Prints a finished PDF document (a picture in colour rather than the
// printer's bit image) on a PDF target as one printout of its own: a new
// file in the folder or a job for the queue. A printout in progress is
// finished first. kPrinterStatusOk, or kPrinterStatusFailed (also for a
// target that does not take PDF).
[[nodiscard]] std::uint8_t PrinterPortWriteDocument(int port, std::string_view pdf);

}  // namespace zov
