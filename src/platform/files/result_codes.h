// The result codes of the program's file, record and list calls: 0 for
// success, else one of the numbers below. The positive codes are the DOS
// and run-time error numbers the messages and logs show ("Fehler 101"), the
// negative ones the program's own. Stored logs and the callers rely on the
// values: they never change.
#pragma once

namespace zov {

inline constexpr int kOk = 0;

// DOS error numbers of the file calls.
inline constexpr int kFileNotFound = 2;       // also a DosName that may not name a file
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;       // also a folder or a link where a file belongs
inline constexpr int kNotOpen = 6;            // invalid handle: the file is not open
inline constexpr int kNotEnoughMemory = 8;    // the system's memory, not the lists'

inline constexpr int kLockBusy = 33;          // another process holds the lock (lock violation)

// Run-time error numbers.
inline constexpr int kReadPastEnd = 100;      // a read ended before the record did
inline constexpr int kDiskFull = 101;         // no room left on the medium, or a short write
inline constexpr int kDeviceFault = 162;      // the medium failed (an I/O error)
inline constexpr int kFloat48Overflow = 205;  // a value too large for a six-byte real

// The program's own codes.
inline constexpr int kNoSuchRecord = -2;      // position outside / no record of the kind / no file
inline constexpr int kEmptyPriceFile = -99;
inline constexpr int kOutOfMemory = -203;     // a list node could not be allocated

}  // namespace zov
