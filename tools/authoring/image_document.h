// Turning image files into a document's importables (vistrada import), and
// optionally into layers that show them.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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

// What importing the images a scene names from the files beside it did.
struct SceneImageImport {
    std::vector<std::pair<FileHandle*, std::string>> added;    // the file and its path
    std::vector<std::pair<std::string, std::string>> missing;  // the image name and the path looked for
    std::vector<std::string> failed;                           // "'path': why"
};

// Imports, for every image name, the file of that name (cut before its
// second ".", as the player looks images up) in `folder`, unless the
// document holds it already.
SceneImageImport import_scene_images(ClassRegistry& registry, Document& document, const std::filesystem::path& folder,
                                     const std::vector<std::string>& image_names);

// Appends a layer named `name` holding the importable's default effect with
// the file as its default file, positioned at the centre of the layout and
// active over the composition's whole length. Null when the effect class
// cannot be created.
Effect* add_image_layer(ClassRegistry& registry, Document& document, FileHandle* file, const std::string& name);

// Starts an empty document: composition "Main Scene" of that layout size and
// the OpenGL device driver. False when the device cannot be created.
bool start_document(ClassRegistry& registry, Document& document, int width, int height);

}  // namespace vistrada::tools
