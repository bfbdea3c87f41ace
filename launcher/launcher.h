// The demo executable's start-up: one optional switch, the setup dialog, the
// progress dialog while the document loads, the carried modules and classes,
// the player, and the exit code.
//
// Everything that touches the window system (dialogs, message boxes, the
// cursor, the GL probe) goes through a LauncherHost, so that the start-up
// rules can be driven by tests.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/resources.h"

namespace vistrada {

enum class LaunchMode {
    kNormal,
    kExportModules,   // "/ed"
    kExportMedia,     // "/em"
    kExportAll,       // "/ea"
    kModulesFromDisk, // "/sd"
    kMediaFromDisk,   // "/sm"
    kAllFromDisk,     // "/sa"
};

// The mode of the command-line arguments (without the program name): none
// or an unknown single argument is normal; two or more are invalid.
std::optional<LaunchMode> launch_mode(const std::vector<std::string>& arguments);

struct Resolution {
    int width;
    int height;
    const char* text;
};
inline constexpr Resolution kResolutions[] = {
    {400, 300, "400x300"},   {512, 384, "512x384"},   {640, 480, "640x480"},
    {800, 600, "800x600"},   {1024, 768, "1024x768"}, {1152, 864, "1152x864"},
    {1280, 960, "1280x960"}, {1280, 1024, "1280x1024"}, {1600, 1200, "1600x1200"},
};
inline constexpr int kDefaultResolution = 3;

// The progress bar's value after `calls` progress callbacks: calls x 100 /
// 155, truncated (above 100 after 155 calls).
int progress_percent(int calls);

// The carried modules, in the order they are exported and registered.
inline constexpr const char* kSoundModule = "fmod.so";
inline constexpr const char* kEffectModules[] = {"aviplugin.so", "blurplugin.so", "plasma.so"};

// The choices of the setup dialog.
struct SetupChoice {
    bool fullscreen = false;
    int resolution = kDefaultResolution;
};

class LauncherHost {
public:
    virtual ~LauncherHost() = default;
    // False when there is no display to show the demo on.
    virtual bool has_display() = 0;
    // The setup dialog; true when closed with "run" (the choice is then
    // filled in), false for "exit" or Escape.
    virtual bool setup_dialog(SetupChoice& choice) = 0;
    virtual void progress_start() = 0;
    virtual void progress_set(int percent) = 0;
    virtual void progress_stop() = 0;
    // Checks that a GL context can be made (a hidden window), reporting its
    // own failures; start-up continues either way.
    virtual void probe_gl() = 0;
    virtual void hide_cursor() = 0;
    virtual void show_cursor() = 0;
    // A "Fatal Error" message box (the launcher then exits with its code).
    virtual void fatal(const std::string& text) = 0;
    virtual std::span<const platform::ResourceEntry> resources() = 0;
    // Where exports are written: the executable's own directory.
    virtual std::filesystem::path executable_directory() = 0;
};

// Runs the start-up rules and returns the process's exit code.
int launch(const std::vector<std::string>& arguments, LauncherHost& host);

}  // namespace vistrada
