/*
 * Turns the command line into a mode, then either writes carried resources to disk or plays the
 * demo. launch is the entry point; play does the start-up in a fixed order of set-up dialog, sound
 * library, classes, player initialisation and media. Errors at any depth go through fail, which
 * shows the text and throws FatalExit, and launch turns that into the exit code. The host pointer
 * and call counter are process-wide because the player's progress callback carries no context.
 */
#include "launcher/launcher.h"

#include <strings.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "launcher/carried_classes.h"
#include "player/sound_library.h"
#include "platform/dynamic_library.h"
#include "platform/memory_library.h"
#include "player/module_interface.h"
#include "player/player.h"
#include "base/string_format.h"

namespace vistrada {

namespace {

constexpr int kInvalidArguments = 1;
constexpr int kPlayerInitFailed = 3;
constexpr int kLoadFailed = 10;
// The number of progress calls that makes 100 percent in progress_percent.
constexpr int kProgressTotal = 155;

constexpr const char* kDocumentFile = "demo.dmo";
constexpr const char* kMusicFile = "music.mp3";

// ---- Process-wide start-up state -------------------------------------------

// The progress callback is a plain function: it reaches the host and counts
// its calls through these.
LauncherHost* g_host = nullptr;
int g_progress_calls = 0;

// The player's own value is ignored; the bar advances by the number of calls.
void progress_callback(float) {
    ++g_progress_calls;
    if (g_host) g_host->progress_set(progress_percent(g_progress_calls));
}

// Modules and the music block live until the process ends.
std::vector<std::unique_ptr<DynamicLibrary>>& disk_modules() {
    // The vector is allocated and never deleted, so no destructor runs at exit. A plain static
    // vector would destroy the library objects during static destruction, while code or pointers
    // from them might still be in use.
    static auto* modules = new std::vector<std::unique_ptr<DynamicLibrary>>();
    return *modules;
}
std::vector<std::unique_ptr<MemoryLibrary>>& memory_modules() {
    static auto* modules = new std::vector<std::unique_ptr<MemoryLibrary>>();
    return *modules;
}
std::vector<char>& music_block() {
    static auto* block = new std::vector<char>();
    return *block;
}

// Carries the exit code up to launch. As an exception it unwinds play, so the Player there is
// destroyed on the way.
struct FatalExit {
    int code;
};

// Never returns, so callers can use a resource or module right after the check that calls it.
[[noreturn]] void fail(LauncherHost& host, const std::string& text, int code) {
    host.fatal(text);
    throw FatalExit{code};
}

bool modules_from_disk(LaunchMode mode) {
    return mode == LaunchMode::kModulesFromDisk || mode == LaunchMode::kAllFromDisk;
}
bool media_from_disk(LaunchMode mode) {
    return mode == LaunchMode::kMediaFromDisk || mode == LaunchMode::kAllFromDisk;
}

// ---- Export ----------------------------------------------------------------

void export_resource(LauncherHost& host, const char* type, const char* name, const std::string& file,
                     const char* shown_name) {
    const auto resource = platform::find_resource(host.resources(), type, name);
    if (!resource) fail(host, string_printf("%s failed to be exported.", shown_name), kInvalidArguments);
    const std::filesystem::path target = host.executable_directory() / file;
    // An existing file of that name is overwritten.
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) fail(host, string_printf("%s failed to be exported.", shown_name), kInvalidArguments);
    out.write(reinterpret_cast<const char*>(resource->data), std::streamsize(resource->size));
    if (!out) fail(host, string_printf("%s failed to be exported.", shown_name), kInvalidArguments);
}

void export_modules(LauncherHost& host) {
    export_resource(host, "DLL", kSoundModule, kSoundModule, kSoundModule);
    // One name serves as resource name, file name and message text, so an exported module is found
    // again by open_module_from_disk.
    for (const char* module : kEffectModules) export_resource(host, "DLL", module, module, module);
}

void export_media(LauncherHost& host) {
    export_resource(host, "DMO", "demo", kDocumentFile, "demo");
    export_resource(host, "MP3", "music", kMusicFile, "music");
}

// ---- Modules ---------------------------------------------------------------

// The system loader looks for a module next to the program first, then in
// the working directory; the export switches write it next to the program.
bool open_module_from_disk(LauncherHost& host, const char* name, DynamicLibrary& module) {
    // A file that exists but does not open is no final failure: the search goes on to the next
    // directory.
    for (const std::filesystem::path& directory : {host.executable_directory(), std::filesystem::current_path()})
        if (std::filesystem::exists(directory / name) && module.open((directory / name).string())) return true;
    return false;
}

// Loads a carried module from its file on disk or from its resource; the
// lookup finds its exports.
SoundLibrary::Lookup load_module(LauncherHost& host, LaunchMode mode, const char* name) {
    if (modules_from_disk(mode)) {
        auto module = std::make_unique<DynamicLibrary>();
        if (!open_module_from_disk(host, name, *module))
            fail(host, string_printf("%s failed to be loaded.", name), kInvalidArguments);
        // The vector owns the library through a unique_ptr, so the raw pointer captured by the
        // lookup stays valid when later modules make the vector grow.
        DynamicLibrary* loaded = disk_modules().emplace_back(std::move(module)).get();
        return [loaded](const char* symbol) { return loaded->symbol(symbol); };
    }
    const auto resource = platform::find_resource(host.resources(), "DLL", name);
    auto module = std::make_unique<MemoryLibrary>();
    // A missing resource is caught before open reads its data. The library joins the process-long
    // list only after it has opened.
    if (!resource || !module->open(resource->data, resource->size, name))
        fail(host, string_printf("%s failed to be loaded.", name), kInvalidArguments);
    MemoryLibrary* loaded = memory_modules().emplace_back(std::move(module)).get();
    return [loaded](const char* symbol) { return loaded->symbol(symbol); };
}

void bind_sound(LauncherHost& host, LaunchMode mode) {
    const SoundLibrary::Lookup lookup = load_module(host, mode, kSoundModule);
    SoundLibrary& sound = sound_library();
    // Binding alone is not enough: the table must also hold FSOUND_Init, or the start ends here.
    if (!sound.bind(lookup) || !sound.table().FSOUND_Init)
        fail(host, string_printf("%s failed to be initialized.", kSoundModule), kInvalidArguments);
}

// An ELF module has no export positions: its two class functions are found
// by name (decorated first).
void register_module_classes(LauncherHost& host, LaunchMode mode, const char* name, Player& player) {
    namespace mi = module_interface;
    const SoundLibrary::Lookup lookup = load_module(host, mode, name);
    auto find = [&](const char* decorated, const char* plain) {
        void* address = lookup(decorated);
        // The plain name is tried only when the decorated one is absent.
        return address ? address : lookup(plain);
    };
    auto get_classdesc = reinterpret_cast<mi::GetClassDescFn>(find(mi::kGetClassDescDecorated, mi::kGetClassDesc));
    auto get_count =
        reinterpret_cast<mi::GetClassDescCountFn>(find(mi::kGetClassDescCountDecorated, mi::kGetClassDescCount));
    if (!get_classdesc || !get_count) fail(host, string_printf("%s failed to be loaded.", name), kInvalidArguments);
    // Descriptor indexes run from 0 to the module's count minus one; a count of zero registers
    // nothing and is no error.
    for (int i = 0; i < get_count(); ++i) player.registry().register_class(get_classdesc(i), name);
}

// ---- Music and document ----------------------------------------------------

void load_media(LauncherHost& host, LaunchMode mode, Player& player) {
    if (media_from_disk(mode)) {
        // Both media files are opened by relative name, hence from the working directory only,
        // whereas modules are looked for next to the program first.
        std::ifstream in(kMusicFile, std::ios::binary);
        if (!in) fail(host, "loading music failed.", kLoadFailed);
        music_block().assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // The block must be filled before its address is passed on, and not resized afterwards,
        // because growing it could move the data.
        player.set_music_data(music_block().data(), uint32_t(music_block().size()));
        if (player.load_document_file(kDocumentFile) != 0) fail(host, "loading demo failed.", kLoadFailed);
        return;
    }
    const auto music = platform::find_resource(host.resources(), "MP3", "music");
    // Missing carried music is tolerated and the demo loads without it, while a missing document
    // is fatal. With media from disk, both are required.
    if (music) player.set_music_data(music->data, uint32_t(music->size));
    const auto document = platform::find_resource(host.resources(), "DMO", "demo");
    if (!document || player.load_document_memory(document->data, document->size) != 0)
        fail(host, "loading demo failed.", kLoadFailed);
}

int play(LauncherHost& host, LaunchMode mode) {
    SetupChoice choice;
    // Leaving the dialog is a normal end with code 0, before any module is loaded.
    if (!host.setup_dialog(choice)) return 0;
    host.progress_start();
    host.probe_gl();

    Player player(&sound_library());
    player.set_plugin_directory("plugins");
    // The player already holds the sound library's address; binding fills the library in before
    // init is called.
    bind_sound(host, mode);
    // Carried classes go in ahead of the module classes, and all of them before init.
    register_carried_classes(player.registry());
    for (const char* module : kEffectModules) register_module_classes(host, mode, module, player);
    if (!player.init(nullptr, choice.fullscreen)) fail(host, "Player failed to initialize.", kPlayerInitFailed);
    // Stays in force when the chosen index lies outside kResolutions.
    player.set_resolution(640, 480);
    if (choice.resolution >= 0 && choice.resolution < int(std::size(kResolutions)))
        player.set_resolution(kResolutions[choice.resolution].width, kResolutions[choice.resolution].height);
    // Set before the media are loaded, so that progress calls made during loading reach the
    // window.
    player.set_progress_callback(progress_callback);
    load_media(host, mode, player);
    host.progress_stop();

    host.hide_cursor();
    const int result = player.run();
    host.show_cursor();
    return result;
}

}  // namespace

// No argument means normal play and more than one gives nullopt. Case is ignored, so "/ED" equals
// "/ed", and an unknown single argument also falls back to normal play.
std::optional<LaunchMode> launch_mode(const std::vector<std::string>& arguments) {
    if (arguments.size() > 1) return std::nullopt;
    if (arguments.empty()) return LaunchMode::kNormal;
    static constexpr std::pair<const char*, LaunchMode> kSwitches[] = {
        {"/ed", LaunchMode::kExportModules},   {"/em", LaunchMode::kExportMedia},
        {"/ea", LaunchMode::kExportAll},       {"/sd", LaunchMode::kModulesFromDisk},
        {"/sm", LaunchMode::kMediaFromDisk},   {"/sa", LaunchMode::kAllFromDisk},
    };
    for (const auto& [text, mode] : kSwitches)
        if (strcasecmp(arguments[0].c_str(), text) == 0) return mode;
    return LaunchMode::kNormal;
}

// Truncates: call 1 gives 0, call 78 gives 50 (50.3) and call 155 gives 100. Nothing caps the
// result, so further calls exceed 100.
int progress_percent(int calls) { return int(double(calls) * 100.0 / kProgressTotal); }

int launch(const std::vector<std::string>& arguments, LauncherHost& host) {
    // Must be set before play, since the progress callback finds the host only through it.
    g_host = &host;
    g_progress_calls = 0;
    try {
        const auto mode = launch_mode(arguments);
        if (!mode) fail(host, "Invalid command-line parameters.", kInvalidArguments);
        // The export modes return before the display check, so they also work without a display.
        switch (*mode) {
        case LaunchMode::kExportModules: export_modules(host); return 0;
        case LaunchMode::kExportMedia: export_media(host); return 0;
        case LaunchMode::kExportAll:
            // A failed module export throws, so the media are then not written; files already
            // written stay.
            export_modules(host);
            export_media(host);
            return 0;
        default: break;
        }
        if (!host.has_display()) {
            host.fatal("There is no display to show the demo on. 'vistrada render' draws its frames into "
                       "pictures without one.");
            return 1;
        }
        return play(host, *mode);
    } catch (const FatalExit& exit) {
        return exit.code;
    }
}

}  // namespace vistrada
