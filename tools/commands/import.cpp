// vistrada import DOC FILE... [-o OUT] [--new [WxH]] [--layers] [--plugins DIR]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "player/class_registry.h"
#include "player/composition.h"
#include "player/document.h"
#include "player/effect.h"
#include "player/file_list.h"
#include "player/float_parameters.h"
#include "player/gizmo.h"
#include "player/image_importable.h"
#include "player/importable.h"
#include "player/time_context.h"
#include "scene/core/host_context.h"
#include "scene_player/document_file_import.h"
#include "scene_player/vantor_player_effect.h"
#include "scene_player/vantor_scene_importer.h"
#include "tools/authoring/image_document.h"
#include "tools/authoring/name_encoding.h"
#include "tools/cli/command_line.h"
#include "tools/cli/size_argument.h"
#include "tools/cli/tool_registry.h"
#include "tools/commands/commands.h"
#include "tools/model_import/model_import_sandbox.h"
#include "tools/model_import/scene_import.h"

namespace vistrada::tools {

namespace {

// What the command line gave. images holds scenes and models too, and right after parsing its
// first entry may be the WxH of --new, which run_import takes out. width and height matter only
// when create is set.
struct ImportOptions {
    std::string document;
    std::vector<std::string> images;
    std::string output;
    std::string plugins;
    bool create = false;
    int width = 640, height = 480;
    bool layers = false;
    bool tracks = false;
    int fps = 0;  // 0: the document's time grid
};

// The player keeps textures of 1 byte per pixel as alpha and draws those of
// other sizes than 1, 3 and 4 untextured: say so, and how to convert.
void warn_about_texture(const std::string& path, Importable& importable) {
    auto* image = dynamic_cast<ImageImportable*>(&importable);
    if (!image) return;
    // 24 and 32 bits pass without a word, and so does 0. 8 bits get the alpha warning, and any
    // other depth, such as 16, 48 or 64, gets the untextured one. These are warnings only: the
    // import goes on.
    const int bits = image->get_bpp();
    if (bits == 8) {
        std::fprintf(stderr,
                     "vistrada import: warning: '%s' has one channel (grey), which the player uses as an alpha "
                     "texture (transparency, no colour); for grey pixels convert it to RGB, e.g. 'convert IN "
                     "-type TrueColor OUT.png'\n",
                     path.c_str());
    } else if (bits != 24 && bits != 32 && bits != 0) {
        std::fprintf(stderr,
                     "vistrada import: warning: '%s' has %d bits per pixel (16-bit channels, or grey with alpha), "
                     "which the player draws untextured (a white box); convert it to 8-bit RGB or RGBA, e.g. "
                     "'convert IN -depth 8 -type TrueColorAlpha OUT.png'\n",
                     path.c_str(), bits);
    }
}

// The image files as given; 66 (said) for one that is missing or not a
// regular file.
int check_images_exist(const std::vector<std::string>& images) {
    // Stops at the first bad path. The error_code form of status() reports a missing file through
    // its result instead of throwing, and it follows symbolic links, so a link to a regular file
    // is accepted.
    for (const std::string& path : images) {
        std::error_code error;
        const auto status = std::filesystem::status(path, error);
        if (!std::filesystem::is_regular_file(status))
            return fail("import", "cannot read '" + path + "'",
                        std::filesystem::exists(status) ? "not a regular file" : "no such file", kNoInput);
    }
    return 0;
}

// The image files a scene names that lie beside it and that the document
// does not hold yet, imported into the document.
int import_images_beside_scene(ClassRegistry& registry, Document& document, const std::string& scene_path,
                               VantorSceneImporterC& scene) {
    // Names are looked up in the scene file's own folder. A missing image only earns a warning,
    // while one that is there but fails to import ends the command.
    const SceneImageImport images = import_scene_images(
        registry, document, std::filesystem::path(scene_path).parent_path(), scene.image_names());
    for (const auto& [file, path] : images.missing)
        std::fprintf(stderr, "vistrada import: warning: the scene's image '%s' is not beside it ('%s')\n",
                     printable_name(file).c_str(), path.c_str());
    // Only the first failure is named, and it returns before the list of added images is printed.
    if (!images.failed.empty()) return fail("import", "an image of the scene", images.failed.front(), kDataError);
    for (const auto& [added, path] : images.added) {
        Importable& importable = *added->get_importable();
        std::printf("[%d] %s \"%s\": %s\n", document.file_list->index_of(added), importable.get_class_name(),
                    printable_name(importable.get_filename()).c_str(), importable.get_info());
        warn_about_texture(path, importable);
    }
    return 0;
}

// The frame rate a converted model's timing is given in.
constexpr int32_t kModelFrameRate = 30;

// Slots per second of the composition's time grid, when a whole number; else
// the converter's default.
int grid_frames_per_second(const Composition& composition) {
    // At 1200 ticks per second, a step of 50 ticks gives 24 slots and so 24 frames per second. A
    // step of 70 gives 17.14, which is not whole, and the converter's default is used.
    const int32_t step = grid_step_ticks(composition.get_time_value(), composition.get_beat_division());
    const double slots = ticks_per_second(composition.get_bpm(), composition.get_beat_division()) / double(step);
    // The bounds are those of --fps, and they also make the cast to int below harmless: an
    // infinite or undefined quotient fails the comparisons and takes the default.
    const bool whole = slots >= 1.0 && slots <= 1000.0 && slots == std::floor(slots);
    return whole ? int(slots) : ModelImportOptions().fps;
}

// A scene layer shows the whole layout through the scene's first camera.
void fit_scene_layer(Effect& effect, Document& document) {
    // Effects of other classes, such as those that show plain images, are left as add_image_layer
    // made them.
    auto* player = dynamic_cast<VantorPlayerEffectC*>(&effect);
    if (!player) return;
    // The static_cast is unchecked: it relies on gizmo 1 of this effect holding kSize as a
    // Vector2Parameter. If the effect's gizmos are rearranged, this has to change with them.
    auto* size = static_cast<Vector2Parameter*>(
        player->get_gizmo(1)->find_parameter(VantorAttributesGizmo::kSize));
    size->set(0, {float(document.composition->get_layout_width()), float(document.composition->get_layout_height())});
}

// Imports one image or scene file, with the images a scene names, and its
// layer when asked; `made` receives the file.
int import_one(ClassRegistry& registry, Document& document, const std::string& path, bool layers, FileHandle** made) {
    // The steps build on each other: the file itself, then a scene's images, then their binding,
    // then the layer. A failure returns at once and leaves what was already added in the in-memory
    // document, which run_import then does not save.
    std::string error;
    FileHandle* file = import_file(registry, document, path, error);
    if (!file) return fail("import", "'" + path + "'", error, kDataError);
    // Set as soon as the file is in the document. made may be null when the caller has no use for
    // the handle.
    if (made) *made = file;
    Importable& importable = *file->get_importable();
    std::printf("[%d] %s \"%s\": %s\n", document.file_list->index_of(file), importable.get_class_name(),
                printable_name(importable.get_filename()).c_str(), importable.get_info());
    warn_about_texture(path, importable);
    if (auto* scene = dynamic_cast<VantorSceneImporterC*>(&importable)) {
        if (const int status = import_images_beside_scene(registry, document, path, *scene)) return status;
        // Bound now, the images are what the scene's layer publishes.
        scene->bind_images();
    }
    if (!layers) return 0;
    // The layer is named after the file without its folders: "art/logo.png" gives "logo.png".
    Effect* shown = add_image_layer(registry, document, file, std::filesystem::path(path).filename().string());
    if (!shown)
        return fail("import", "cannot add a layer for '" + path + "'",
                    std::string("no effect class shows \"") + importable.get_class_name() +
                        "\" (its default effect is missing)",
                    kDataError);
    fit_scene_layer(*shown, document);
    return 0;
}

// Whether an importer takes the file by its extension or its first bytes.
bool is_known_to_importers(ClassRegistry& registry, const std::string& path) {
    // Here a refusal is an answer, not an error, so its text is dropped.
    std::string ignored;
    return choose_importer(registry, path, ignored) != nullptr;
}

// A folder of its own for one conversion, removed with everything in it.
class ScratchFolder {
public:
    // mkdtemp replaces the XXXXXX in place and creates the folder, which is why it gets the
    // string's own writable buffer. On failure path_ stays empty, the sign import_model tests for.
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vistrada-import-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchFolder() {
        // The error_code form keeps remove_all from throwing out of a destructor. With an empty
        // path_ there is no folder to remove.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    // A copy would delete the folder a second time, or while the other object still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The working directory for a while.
class WorkingDirectory {
public:
    // The old directory is saved before the change, since members are initialised ahead of the
    // body. If the change fails this throws, and the destructor does not run. The working
    // directory belongs to the whole process, so relative paths on other threads are affected too.
    explicit WorkingDirectory(const std::filesystem::path& path) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    // Restoring matters to the rest of the command: later FILE arguments and the output path may
    // be relative to the directory the user started in.
    ~WorkingDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

// A model (glTF, FBX, Collada, OBJ, ...) becomes a scene as `scene import`
// makes it, written with its images into a scratch folder and imported from
// there by their plain names, so that the document carries "model.scn" and
// "model_texture0.png" rather than paths that are gone tomorrow.
int import_model(ClassRegistry& registry, Document& document, const std::string& path, const ImportOptions& options) {
    ImportedModel model;
    std::string error;
    ModelImportOptions conversion;
    conversion.tracks = options.tracks;
    // fps is 0 only when --fps was not given, as the option accepts 1 to 1000.
    conversion.fps = options.fps ? options.fps : grid_frames_per_second(*document.composition);
    // Captures by reference, so path and conversion have to outlive the Run call below; both do,
    // as they belong to this function or its caller.
    const auto work = [&path, &conversion](ImportedModel& made, std::string& why) {
        return SceneImport::Import(path, conversion, made, why);
    };
    // A status other than 0 means failure and is also the exit status, as with SceneImport::Write
    // below.
    if (const int status = ModelImportSandbox::Run(work, {}, model, error))
        return fail("import", "cannot import '" + path + "'", error, status);
    model.summary.Print(stdout);
    const ScratchFolder scratch;
    if (scratch.path().empty())
        return fail("import", "cannot make a scratch folder", std::strerror(errno), kCannotCreate);
    // "models/car.glb" becomes "car.scn".
    const std::string scene_name = std::filesystem::path(path).stem().string() + ".scn";
    if (const int status = SceneImport::Write(model, (scratch.path() / scene_name).string(), error))
        return fail("import", "cannot convert '" + path + "'", error, status);
    // Declared after scratch and so destroyed before it: the process leaves the folder before the
    // folder is removed. From here on a relative path would be looked up in the scratch folder, so
    // the model's own path must be used before this line.
    const WorkingDirectory inside(scratch.path());
    FileHandle* file = nullptr;
    // When this returns 0, file has been set, so it can be used below without a null test.
    if (const int status = import_one(registry, document, scene_name, options.layers, &file)) return status;
    // The animation's length, as a scene exporter records it.
    if (auto* scene = dynamic_cast<VantorSceneImporterC*>(file->get_importable()); scene && model.duration > 0.0f)
        scene->set_timing(kModelFrameRate, 0, 0, int32_t(std::ceil(model.duration * float(kModelFrameRate))));
    return 0;
}

// Takes its own copy of the options, because the size after --new is removed from the list of
// files.
int run_import(ImportOptions options) {
    // "--new WxH IMAGE...": the size given right after --new.
    std::string size_error;
    // For "--new 800x600 a.png" the list starts with "800x600", which sets the size and is
    // dropped. An existing file of that name counts as a file, and so does a lone argument, as at
    // least one file must remain.
    if (options.create && options.images.size() > 1 && !std::filesystem::exists(options.images.front()) &&
        parse_size(options.images.front(), kMaxLayoutSide, options.width, options.height, size_error))
        options.images.erase(options.images.begin());
    // Checked before plugins and document are loaded, so a mistyped name fails early.
    if (const int status = check_images_exist(options.images)) return status;

    ClassRegistry registry;
    if (const int status = setup_command_registry("import", registry, options.plugins)) return status;
    Document document;
    if (options.create) {
        std::error_code error;
        // Giving -o lifts the refusal, whatever OUT is.
        if (std::filesystem::exists(options.document, error) && options.output.empty())
            return usage_error("import", "'" + options.document +
                                             "' exists; --new would replace it (give -o OUT to write elsewhere, or "
                                             "leave out --new to add to it)");
        if (!start_document(registry, document, options.width, options.height))
            return fail("import", "cannot start a document", "the OpenGL device driver cannot be created",
                        kInternalError);
    } else if (const int status = load_command_document("import", options.document, registry, document)) {
        return status;
    }

    for (const std::string& path : options.images) {
        // The importers come first, and a model is converted only when none of them takes the
        // file. A file that neither side knows also goes to import_one.
        const bool model = !is_known_to_importers(registry, path) && SceneImport::IsModelFile(path);
        if (const int status = model ? import_model(registry, document, path, options)
                                     : import_one(registry, document, path, options.layers, nullptr))
            return status;
    }
    // Reached only when every file went in, so a failure on the third of five files leaves the
    // document on disk as it was.
    return save_document_output("import", options.output.empty() ? options.document : options.output, document);
}

}  // namespace

void add_import_command(CLI::App& tool, int& status) {
    auto options = std::make_shared<ImportOptions>();
    CLI::App* command = add_command(
        tool, "import", "add image, scene and model files to a document",
        "Imports each FILE into the document's file list, as the editor would, and\n"
        "writes the document back (or to OUT). The importer is chosen by the file's\n"
        "extension (\"VLM PNG Image\": png; \"VLM JPG Image\": jpg, jp2, jpc, j2k, j2c,\n"
        "jpx; \"VLM Vantor Scene\": vantor), else by its first bytes (PNG, JPEG, JP2 or\n"
        "JPEG 2000 code stream, a \"Lumen3D Version\" scene file). A scene brings the\n"
        "image files it names that lie beside it. A model that Assimp reads (glTF,\n"
        "FBX, Collada, OBJ, ...) is converted as 'scene import' converts it and\n"
        "becomes the scene MODEL-STEM.scn with its images. The file's bytes are kept\n"
        "inside the document. Prints each new file's index and\n"
        "info text, and warns of pictures the player cannot show in colour (grey\n"
        "pictures become alpha textures; 16-bit channels draw untextured). Nothing is\n"
        "written when any image fails to import.\n");
    // Positional arguments fill in the order they are declared: the first is DOC and the rest go
    // to FILE.
    command->add_option("DOC", options->document, "the document")->required();
    command->add_option("FILE", options->images, "the image, scene or model files")->required();
    command->add_option("-o,--output", options->output, "write the document to OUT instead of DOC")
        ->option_text("OUT");
    // A plain flag that takes no value, so a WxH after it lands in the FILE list, where run_import
    // looks for it.
    command
        ->add_flag("--new", options->create,
                   "start a new document (composition \"Main Scene\", default 640x480, the OpenGL device "
                   "driver) instead of reading DOC, of size WxH when that follows; refuses to replace an "
                   "existing DOC unless -o is given")
        ->option_text("[WxH]");
    command->add_flag("--layers", options->layers,
                      "also add one layer per file, after the existing ones, holding its default effect "
                      "centred on the layout for the whole composition (\"VLM Simple Image\" for an image; "
                      "\"VLM Vantor Player\" for a scene, over the whole layout through its first camera)");
    command->add_flag("--tracks", options->tracks,
                      "a model's node animations as Rada tracks that the timeline can re-key (as 'scene import "
                      "--tracks')");
    command->add_option("--fps", options->fps,
                        "the time grid of a model's tracks, frames per second (default: the document's grid when "
                        "it has a whole number of slots a second, else 30)")
        ->option_text("N")
        ->check(CLI::Range(1, 1000));
    add_plugins_option(*command, options->plugins);
    command->callback([options, &status] { status = run_import(*options); });
}

}  // namespace vistrada::tools
