// The first parallel printer port "LPT1" on this system. A PC program talks
// to the printer through the firmware (status, print a character); here the
// port is a target the user chooses:
//   "file:PATH"      an ordinary file that printouts are appended to,
//   "device:PATH"    a printer device (parallel or USB port, /dev/usb/lp0),
//   "command:CMD"    a command run by /bin/sh that receives the raw bytes of
//                    each printout on its standard input (a print queue),
//   PATH             a bare path is a file.
// The target is the setting "LPT1" (settings file, command line); without
// one it is the file "drucker.prn" in the current directory (the program's
// data folder), so printing works without any set-up. The target comes
// only from the user's settings or the command line, never from data.
//
// Bytes go straight through (raw, ESC/P control codes unchanged). The bytes
// of one printout collect in a job: the file or device is opened with the
// first byte and closed by PrinterPortFinish; a command is started with the
// first byte and gets its end of input at PrinterPortFinish, which waits for
// it. A printout counts as printed only when PrinterPortFinish succeeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

enum class PrinterTargetKind { File, Device, Command };

struct PrinterTarget {
  PrinterTargetKind Kind = PrinterTargetKind::File;
  std::string Where;  // OS path (UTF-8) or command text
};

inline constexpr std::string_view kDefaultPrinterFile = "drucker.prn";
// How long a write may wait for a printer that does not take data.
inline constexpr int kPrinterTimeOutMs = 30000;

// Parses a target text (forms above); false when it names nothing.
bool ParsePrinterTarget(std::string_view spec, PrinterTarget& out);
// Sets the target of LPT1 over the setting; an empty text goes back to the
// setting (or the default). A printout in progress is finished first.
// false (target unchanged) when the text names nothing.
bool SetPrinterTarget(std::string_view spec);
const PrinterTarget& CurrentPrinterTarget();

// Printer services of port 0 (every other port reports a time-out).
// Status: ready (kPrinterStatusOk) when the target can be opened for
// writing; a command counts as ready when the shell can be run.
std::uint8_t PrinterPortStatus(int port);
// Sends bytes; `sent` is how many were taken. The result is the status
// after the last byte sent: kPrinterStatusOk, or failure bits (time-out for
// a printer that took nothing for kPrinterTimeOutMs, paper out for a
// printer device that says so, else kPrinterStatusFailed).
std::uint8_t PrinterPortWrite(int port, std::string_view bytes, std::size_t& sent);
// Ends the printout: closes the file or device, or ends the command's input
// and waits for it. kPrinterStatusOk when everything was delivered (also
// when nothing was sent), kPrinterStatusFailed when the job had failed, the
// close failed or the command did not end with exit code 0.
std::uint8_t PrinterPortFinish(int port);
// True while a printout has bytes in progress (opened and not finished).
bool PrinterJobOpen();

// Test hook: after `bytes` more bytes every write fails with errno `err`
// (negative bytes: never).
void SetPrinterWriteFailureForTests(long bytes, int err);

}  // namespace zov
