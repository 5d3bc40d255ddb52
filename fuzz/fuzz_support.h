// Shared by the fuzz targets: a scratch data folder of the process, made
// current on first use, and a way to put the input bytes in a file there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zov::fuzz {

// The scratch folder (with '/' at the end); made and entered on first call.
const std::string& ScratchDir();
// Writes the bytes as `name` in the scratch folder (replacing it).
void WriteScratchFile(const char* name, const std::uint8_t* data, std::size_t size);
// Removes every file of the scratch folder.
void ClearScratchDir();

}  // namespace zov::fuzz
