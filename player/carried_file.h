// What an importer that keeps a file inside the document offers to the
// authoring tools: the file's bytes (to write them out) and the name it
// stores (which a fresh import would set to the path imported from).
// Importers inherit it next to their importable interface, so that it adds
// nothing to that interface's operations.
#pragma once

#include <cstdint>
#include <vector>

namespace vistrada {

class CarriedFile {
public:
    virtual ~CarriedFile() = default;
    // The file as it was imported; null when the importer holds none.
    virtual std::vector<uint8_t> carried_file_bytes() = 0;
    virtual void set_stored_name(const char* name) = 0;
};

}  // namespace vistrada
