// The player: loads a document, opens its graphics device, starts the music
// and draws frame after frame from the music clock until the composition's
// length is reached or the device window asks to quit; then tears it all
// down. One load plays once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "player/class_registry.h"
#include "player/document.h"
#include "player/music.h"
#include "player/time_context.h"

namespace vistrada {

class Composition;
class DeviceContext;
class FileList;
class SoundLibrary;

// What the device's init receives as its context: whatever changes the
// device's resources (a mode switch) can ask for everything to be prepared
// again.
class DeviceFeedback {
public:
    // ---- In slot order ----
    virtual ~DeviceFeedback() = default;
    virtual void set_composition(Composition* composition);
    virtual void set_file_list(FileList* files);
    virtual void set_device_context(DeviceContext* devices);
    // Initialises every effect of every layer and then every importable with
    // the reason, when all three are set.
    virtual void notify(uint32_t reason);

private:
    Composition* composition_ = nullptr;
    FileList* files_ = nullptr;
    DeviceContext* devices_ = nullptr;
};

class Player {
public:
    using ProgressFunction = void (*)(float fraction);

    // The sound library the music plays through (default: the process's
    // binding).
    explicit Player(SoundLibrary* sound = nullptr);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Loads every plug-in module of the directory into the registry.
    void set_plugin_directory(const char* directory);
    // Adds a class with module name "<internal>".
    void register_class(PluginClass::ClassDescC* descriptor);
    // Makes an empty device context and registers the framework's classes
    // "Scene", "Scene to Image" and "Scene Effect"; always true.
    bool init(void* instance, bool fullscreen);
    // The full-screen size (0: the composition's layout size).
    void set_resolution(int width, int height);
    void set_progress_callback(ProgressFunction callback);
    // The music block, used by run (not copied).
    void set_music_data(const void* data, uint32_t size);
    // 0 on success, else the load status (reports shown as message boxes).
    int load_document_file(const char* path);
    // A null pointer or zero size gives 3 at once.
    int load_document_memory(const void* data, uint64_t size);
    // Plays the loaded document; 0 at the normal end, -1 when there is no
    // document, the device cannot open or there is no graphics driver.
    int run();

    // Not part of the launcher's interface.
    ClassRegistry& registry() { return registry_; }
    bool has_document() const { return document_ && document_->composition && document_->file_list; }
    Document* document() { return document_ ? &*document_ : nullptr; }
    MusicPlayer& music() { return music_; }
    // The number of frames the last run drew and the tick of the last one.
    int frames_drawn() const { return frames_drawn_; }
    int32_t last_frame_tick() const { return last_frame_tick_; }

private:
    ProgressCallback progress() const;
    void release_document();
    int run_loop(TimeContext& time_context);
    void teardown();

    ClassRegistry registry_;
    std::optional<Document> document_;
    std::unique_ptr<TimeContext> time_context_;
    bool fullscreen_ = false;
    DeviceFeedback feedback_;
    MusicPlayer music_;
    void* instance_ = nullptr;
    const void* music_data_ = nullptr;
    uint32_t music_size_ = 0;
    int fullscreen_width_ = 0;
    int fullscreen_height_ = 0;
    ProgressFunction progress_callback_ = nullptr;
    int frames_drawn_ = 0;
    int32_t last_frame_tick_ = -1;
};

}  // namespace vistrada
