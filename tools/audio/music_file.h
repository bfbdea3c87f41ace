// Finding and reading a document's music file, for the commands that play
// or capture a document with its music.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistrada::tools {

// The document's music file: as stored, else a file of the same name next to
// the document; empty when neither exists (or none is stored).
std::string find_music(const std::string& stored, const std::string& document_path);

// The whole file; false when it cannot be read.
bool read_whole_file(const std::string& path, std::vector<uint8_t>& bytes);

}  // namespace vistrada::tools
