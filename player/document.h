// A whole document: music file name, device driver, file list and
// composition, with the loader and saver of its top-level chunks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/class_id.h"
#include "player/plugin_class.h"

namespace vistrada {

class ChunkReader;
class ChunkWriter;
class ClassRegistry;
class Composition;
class DeviceContext;
class FileList;

inline constexpr char kDocumentMagic[] = "TOLKA|VISTRADA";
inline constexpr uint32_t kDocumentMagicLength = 14;

namespace document_chunks {
inline constexpr uint32_t kFileHandle = 0x1000;
inline constexpr uint32_t kComposition = 0x2000;
inline constexpr uint32_t kMusicFile = 0x4000;
inline constexpr uint32_t kDeviceDriver = 0x5000;
inline constexpr uint32_t kVersion = 0x00010001;  // older files: 0x00010000
}  // namespace document_chunks

// Called with 0.0 before the first top-level chunk and with the fraction
// read so far after each one.
using ProgressCallback = std::function<void(float)>;

struct Document {
    Document();
    ~Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;

    // Releases everything and starts an empty composition, file list and
    // device context.
    void reset();

    std::string music_file;
    ClassId device_class_id;
    std::string device_name;
    // Declared so that destruction releases the composition, then the file
    // list, then the devices.
    std::unique_ptr<DeviceContext> devices;
    PluginPtr<FileList> file_list;
    PluginPtr<Composition> composition;
};

// Reads the top-level chunks of an opened reader into the document, creating
// importables, effects and the device through the reader's registry, then
// resolves the file-handle patches. 0 on success; otherwise the status that
// ended the load (3 when the document names no device driver).
uint32_t load_document(ChunkReader& reader, Document& document, const ProgressCallback& progress = {});

// The player's two loads: open (showing "File is in wrong format." or "Cannot
// open file for input." on failure), load, and on a failed load show the
// "Loading file failed." report. The document is reset first.
uint32_t load_document_file(const char* path, ClassRegistry& registry, Document& document,
                            const ProgressCallback& progress = {});
uint32_t load_document_memory(const void* data, uint64_t size, ClassRegistry& registry, Document& document,
                              const ProgressCallback& progress = {});

// "Loading file failed.\n\n", then the reader's messages if it has any.
std::string load_failure_report(ChunkReader& reader);

// Writes the document's top-level chunks: file handles, composition, music
// file name, device driver.
uint32_t save_document(ChunkWriter& writer, Document& document);
// Saves into a file (replacing it only when the whole save succeeded).
uint32_t save_document_file(const char* path, Document& document);
// Saves into memory.
uint32_t save_document_bytes(Document& document, std::vector<uint8_t>& bytes);

}  // namespace vistrada
