// `vistrada play`: a document (or a description built in memory) in a window
// with its music, and the demo maker's loop around it. Keys pause and seek
// the music and the picture together, F1 shows what plays, and with `watch`
// an edit of the document, the description or a file it names reloads it
// without closing the window, at the same time in the music. A reload that
// fails reports why (stderr and the window's title) and keeps the last good
// document playing.
//
//   PlaySession session(registry, sound_library(), settings);
//   if (int status = session.open()) return status;
//   return session.run();
//
// Tests drive it a frame at a time with step(), with keys injected into the
// window system's queue and the wall clock handed in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_watcher.h"
#include "player/document.h"
#include "player/music.h"
#include "player/player.h"
#include "tools/play/play_clock.h"
#include "tools/play/playable_source.h"
#include "tools/play/start_time.h"

namespace vistrada {
class ClassRegistry;
class DeviceDriver;
class SoundLibrary;
class TimeContext;
}  // namespace vistrada

namespace vistrada::tools {

struct PlaySettings {
    std::string path;        // a document, or a description (.json or its folder)
    std::string music_path;  // empty: the document's music file
    bool fullscreen = false;
    int width = 0, height = 0;  // full screen: the resolution (0: the layout size)
    bool watch = false;
    std::optional<StartTime> start;
    bool overlay = false;
};

// What a key does while playing.
enum class PlayAction { kNone, kPause, kBeatBack, kBeatOn, kBarBack, kBarOn, kToStart, kReload, kOverlay };
PlayAction play_action_for_key(int key);

class PlaySession {
public:
    using WallClock = std::function<int64_t()>;  // milliseconds

    // `registry` and `sound` must outlive the session; `sound` bound (or
    // not: then the counter clock plays without music).
    PlaySession(ClassRegistry& registry, SoundLibrary& sound, PlaySettings settings,
                WallClock wall_clock = steady_wall_clock);
    ~PlaySession();
    PlaySession(const PlaySession&) = delete;
    PlaySession& operator=(const PlaySession&) = delete;

    // Loads, opens the music and the window and starts the clock: 0, or the
    // exit status after saying why.
    int open();
    // One turn of the loop: window events and keys, a reload when watched
    // files changed, one frame. False once the window was asked to close, or
    // (without watching) the composition has ended.
    bool step();
    // Steps until then; the exit status.
    int run();

    void apply(PlayAction action);
    // Draws the frame at `tick`, with the overlay when shown; without
    // `present` it stays in the back buffer, to be read back.
    void draw(int32_t tick, bool present = true);
    // Loads again now; false (the last good document still playing) when the
    // load failed.
    bool reload();

    PlayClock& clock() { return clock_; }
    MusicPlayer& music() { return music_; }
    Document& document() { return document_; }
    DeviceDriver* device() const { return device_; }
    // The latest reload's failure; empty while the latest load succeeded.
    const std::string& load_problem() const { return load_problem_; }
    bool overlay_shown() const { return overlay_shown_; }
    int32_t last_frame_tick() const { return last_frame_tick_; }
    std::vector<std::string> overlay_text();

    static int64_t steady_wall_clock();

private:
    void open_music();
    int open_window();
    bool take_window_messages();
    void adopt(Document& fresh);
    void fit_viewport_to_layout(int old_width, int old_height);
    void show_load_problem(const std::string& problem);
    void hold_at_end(int32_t length);
    void count_frame();
    void close();

    ClassRegistry& registry_;
    PlaySettings settings_;
    PlayableSource source_;
    WallClock wall_clock_;
    Document document_;
    std::vector<uint8_t> music_bytes_;
    MusicPlayer music_;
    PlayClock clock_;
    std::unique_ptr<TimeContext> time_context_;
    DeviceFeedback feedback_;
    DeviceDriver* device_ = nullptr;
    std::string window_title_;
    platform::FileWatcher watcher_;
    std::string load_problem_;
    bool overlay_shown_ = false;
    int32_t last_frame_tick_ = -1;
    int frames_since_ = 0;
    int64_t frames_counted_from_ = 0;
    double frames_per_second_ = 0.0;
};

}  // namespace vistrada::tools
