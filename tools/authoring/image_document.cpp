/*
 * Picks importers for files, loads them into a document's file list, and sets up documents and
 * layers to show them. `import_file` relies on `choose_importer`, which goes by extension first
 * and by leading bytes second, and `import_scene_images` runs it over a list of names.
 * `add_image_layer` takes a file handle such as `import_file` returns and reads the composition's
 * length and layout size, so these must be set before it is called. Objects from the registry are
 * held in a `PluginPtr` and released only once they have proved to be of the right type.
 */
#include "tools/authoring/image_document.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "effects/image_importer.h"
#include "effects/jpg_decoder.h"
#include "effects/png_decoder.h"
#include "player/class_registry.h"
#include "player/composition.h"
#include "player/device_context.h"
#include "player/document.h"
#include "player/effect.h"
#include "player/file_list.h"
#include "player/float_parameters.h"
#include "player/layer.h"
#include "player/time_segment.h"
#include "scene/core/host_context.h"
#include "scene_player/document_file_import.h"
#include "scene_player/vantor_scene_importer.h"

namespace vistrada::tools {

namespace {

// The `unsigned char` parameter matters: `std::tolower` is undefined for negative values, which a
// plain `char` can hold for non-ASCII bytes.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The class whose magic bytes the file starts with, or the null id.
ClassId class_by_content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    uint8_t head[16] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    // A short file fills only part of `head`, so each test below is bounded by the bytes really
    // read.
    const size_t got = size_t(in.gcount());
    if (got >= sizeof kPngSignature && std::equal(std::begin(kPngSignature), std::end(kPngSignature), head))
        return class_ids::kPngImage;
    if (detect_jpg_format(head, got) != JpgFormat::kUnknown) return class_ids::kJpgImage;
    static constexpr char kSceneHeader[] = "Lumen3D Version";
    // The `- 1` leaves out the literal's terminating zero: 15 characters are compared, which just
    // fit the 16 bytes of `head`.
    if (got >= sizeof kSceneHeader - 1 && std::equal(kSceneHeader, kSceneHeader + sizeof kSceneHeader - 1, head))
        return class_ids::kVantorScene;
    return {};
}

}  // namespace

// Returns null with `error` set when no importer fits. An extension match wins over the content,
// and among several importers claiming the extension the first in registry order is taken.
PluginClass::ClassDescC* choose_importer(ClassRegistry& registry, const std::string& path, std::string& error) {
    std::error_code exists_error;
    const auto status = std::filesystem::status(path, exists_error);
    if (!std::filesystem::is_regular_file(status)) {
        error = std::filesystem::exists(status) ? "not a regular file" : "no such file";
        return nullptr;
    }
    std::string extension = lower(std::filesystem::path(path).extension().string());
    // Drops the dot, so "photo.PNG" is looked up as "png". A name without an extension skips the
    // loop and goes straight to the content test.
    if (!extension.empty()) extension.erase(0, 1);
    for (int i = 0; i < registry.get_class_count() && !extension.empty(); ++i) {
        PluginClass::ClassDescC* descriptor = registry.get_classdesc(i);
        if (!descriptor || descriptor->get_classtype() != kClassTypeFileImporter) continue;
        for (int e = 0; e < descriptor->get_ext_count(); ++e) {
            const char* candidate = descriptor->get_ext(e);
            if (candidate && lower(candidate) == extension) return descriptor;
        }
    }
    // Reached for a missing or unclaimed extension. A recognised type whose class is not in the
    // registry still ends in the error below.
    if (const ClassId by_content = class_by_content(path); !by_content.is_null())
        if (PluginClass::ClassDescC* descriptor = registry.get_classdesc_by_id(by_content)) return descriptor;
    error = "no importer takes it (neither its extension nor its first bytes are known)";
    return nullptr;
}

// Returns the handle of the new file list entry, or null with `error` saying which step failed:
// choosing, creating or loading.
FileHandle* import_file(ClassRegistry& registry, Document& document, const std::string& path, std::string& error) {
    PluginClass::ClassDescC* descriptor = choose_importer(registry, path, error);
    if (!descriptor) return nullptr;
    PluginPtr<PluginObject> made(registry.create(descriptor->get_class_id()));
    // The cast also gives null when the registry created nothing, so one test covers both cases.
    auto* importable = dynamic_cast<Importable*>(made.get());
    if (!importable) {
        error = std::string("the importer \"") + descriptor->get_name() + "\" cannot be created";
        return nullptr;
    }
    if (!importable->load_image(path.c_str(), 0)) {
        error = std::string("cannot be imported with \"") + descriptor->get_name() + "\"";
        // The load error is not reached through `Importable`, so the two importer types that offer
        // one are tried in turn; others get the general message alone.
        if (auto* image = dynamic_cast<ImageImporter*>(importable); image && !image->get_load_error().empty())
            error += ": " + image->get_load_error();
        if (auto* scene = dynamic_cast<VantorSceneImporterC*>(importable); scene && !scene->get_load_error().empty())
            error += ": " + scene->get_load_error();
        return nullptr;
    }
    // Released only after a successful load, so on the earlier returns `made` still holds the
    // object. From here the file list gets the raw pointer.
    made.release();
    return document.file_list->add_importable(importable, -1);
}

// One bad image does not stop the rest: each name that is not skipped ends up in `added`,
// `missing` or `failed`.
SceneImageImport import_scene_images(ClassRegistry& registry, Document& document, const std::filesystem::path& folder,
                                     const std::vector<std::string>& image_names) {
    SceneImageImport result;
    DocumentFileImport files(document.file_list.get());
    for (const std::string& name : image_names) {
        const std::string file = FrameworkFileName(name);
        // Skips names that give no file name and images the document's file list already has.
        if (file.empty() || files.find_file(file.c_str(), super_class::kImageImporter, {})) continue;
        // Only the last path component is kept, so "maps/wood.png" is looked for as "wood.png"
        // directly in `folder`.
        const std::filesystem::path path = folder / std::filesystem::path(file).filename();
        std::error_code missing;
        if (!std::filesystem::is_regular_file(path, missing)) {
            result.missing.emplace_back(file, path.string());
            continue;
        }
        std::string error;
        if (FileHandle* added = import_file(registry, document, path.string(), error))
            result.added.emplace_back(added, path.string());
        else
            result.failed.push_back("'" + path.string() + "': " + error);
    }
    return result;
}

// Returns null, with the composition untouched, when there is no file, no importable or no effect
// to create for it; the importable itself names the effect class.
Effect* add_image_layer(ClassRegistry& registry, Document& document, FileHandle* file, const std::string& name) {
    Importable* importable = file ? file->get_importable() : nullptr;
    if (!importable) return nullptr;
    PluginPtr<PluginObject> made(registry.create(importable->get_default_effect()));
    auto* effect = dynamic_cast<Effect*>(made.get());
    if (!effect) return nullptr;
    made.release();
    Composition& composition = *document.composition;
    effect->set_name(name.c_str());
    // Keys at 0 and at the composition's length make the effect span the whole composition; the
    // layer below gets the same pair.
    effect->get_timesegment()->add_key(0);
    effect->get_timesegment()->add_key(composition.get_length());
    effect->set_default_file(0, file);
    // Centres the image: a 1920 by 1080 layout gives 960, 540. Effects without a two-component
    // position parameter are left as they are.
    if (auto* position = dynamic_cast<Vector2Parameter*>(effect->get_default_param(kDefaultParamPosition)))
        position->set(0, {float(composition.get_layout_width()) * 0.5f, float(composition.get_layout_height()) * 0.5f});
    auto* layer = new Layer(&composition);
    layer->set_name(name);
    layer->get_timesegment()->add_key(0);
    layer->get_timesegment()->add_key(composition.get_length());
    layer->append_effect(effect);
    composition.append_layer(layer);
    return effect;
}

// On false the document has already been reset, named and sized, but has no device added by this
// call.
bool start_document(ClassRegistry& registry, Document& document, int width, int height) {
    document.reset();
    document.composition->set_name("Main Scene");
    document.composition->set_layout_size(width, height);
    PluginPtr<PluginObject> made(registry.create(class_ids::kOpenGLDevice));
    auto* device = dynamic_cast<DeviceInterface*>(made.get());
    if (!device) return false;
    made.release();
    document.devices->add(device);
    return true;
}

}  // namespace vistrada::tools
