// Turning image files into a document's importables (vistrada import), and
// optionally into layers that show them.
#pragma once

#include <string>

namespace vistrada {
class ClassRegistry;
class Effect;
class FileHandle;
struct Document;
namespace PluginClass {
class ClassDescC;
}
}  // namespace vistrada

namespace vistrada::tools {

// The importer class for a file: the first registered importer (class type
// 2) listing the file's extension, compared without case; without one, the
// PNG or JPG/JPEG-2000 importer when the file starts with their magic bytes.
// Null, with `error` saying why (without the path), when nothing fits.
PluginClass::ClassDescC* choose_importer(ClassRegistry& registry, const std::string& path, std::string& error);

// Imports the file with that importer and adds it to the document's file
// list (at the top level). Null, with `error` saying why, when the class
// cannot be created or the import fails; the document is then unchanged.
FileHandle* import_file(ClassRegistry& registry, Document& document, const std::string& path, std::string& error);

// Appends a layer named `name` holding the importable's default effect with
// the file as its default file, positioned at the centre of the layout and
// active over the composition's whole length. Null when the effect class
// cannot be created.
Effect* add_image_layer(ClassRegistry& registry, Document& document, FileHandle* file, const std::string& name);

// Starts an empty document: composition "Main Scene" of that layout size and
// the OpenGL device driver. False when the device cannot be created.
bool start_document(ClassRegistry& registry, Document& document, int width, int height);

}  // namespace vistrada::tools
