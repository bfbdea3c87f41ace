/*
 * Looks for a document's music under its stored path and then in the document's own folder, and
 * reads files whole into memory; both functions take regular files only.
 */
#include "tools/audio/music_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace vistrada::tools {

std::string find_music(const std::string& stored, const std::string& document_path) {
    if (stored.empty()) return {};
    std::error_code error;
    if (std::filesystem::is_regular_file(stored, error)) return stored;
    // Stored "/old/song.ogg" with document "show/a.vdoc" gives "show/song.ogg".
    const auto beside = std::filesystem::path(document_path).parent_path() /
                        std::filesystem::path(stored).filename();
    return std::filesystem::is_regular_file(beside, error) ? beside.string() : std::string();
}

bool read_whole_file(const std::string& path, std::vector<uint8_t>& bytes) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end does not set badbit; a read error does.
    return !in.bad();
}

}  // namespace vistrada::tools
