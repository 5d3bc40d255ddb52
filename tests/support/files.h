// Whole files as bytes, and the fixed-size records in them.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zov::testing_support {

// The bytes of a file ("" when it cannot be read).
std::string ReadAll(const std::string& path);
// The same as unsigned bytes.
std::vector<unsigned char> ReadBytes(const std::string& path);

// Replaces a file with the given bytes.
void WriteAll(const std::string& path, const std::string& bytes);
void WriteBytes(const std::string& path, const void* data, std::size_t size);

// Every entry below a folder, by its name relative to it: the bytes of a
// file, "-> target" for a link, "<fifo>" or "<folder>". Any change shows.
std::map<std::string, std::string> FolderImage(const std::string& dir);

// n daily prices from Friday 01.03.2024 on, Monday to Friday, as lines
// "JJJJ-MM-TT<separator><price>" with two decimals; price(i) gives the i-th.
std::string WeekdayCsvLines(int n, char separator, const std::function<double(int)>& price);

// The whole records in a byte string; a short tail is left out.
template <class Rec>
std::vector<Rec> RecordsOf(const std::string& bytes) {
  std::vector<Rec> out(bytes.size() / sizeof(Rec));
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(Rec));
  return out;
}

// The bytes of records as they are stored.
template <class Rec>
std::string BytesOf(const std::vector<Rec>& recs) {
  return std::string(reinterpret_cast<const char*>(recs.data()), recs.size() * sizeof(Rec));
}

}  // namespace zov::testing_support
