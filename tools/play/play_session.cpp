/*
 * Plays a document in a window, with the music's clock deciding which tick each frame shows.
 * open() must succeed before step() or run(): it loads the document, sets the clock's timing,
 * opens music and window, and only then starts the clock. Each step handles window messages, then
 * a watched change, then draws one frame. A reload builds a second document and moves its
 * composition and files into the open one, so devices, window and music carry on.
 */
#include "tools/play/play_session.h"

#include <chrono>
#include <cstdio>

#include "base/whole_file.h"
#include "platform/gl_window.h"
#include "platform/message_box.h"
#include "player/class_registry.h"
#include "player/composition.h"
#include "player/device_context.h"
#include "player/device_driver.h"
#include "player/device_setup.h"
#include "player/file_list.h"
#include "player/frame.h"
#include "player/time_context.h"
#include "tools/audio/music_file.h"
#include "tools/cli/command_line.h"
#include "tools/play/play_overlay.h"

namespace vistrada::tools {

namespace {

constexpr const char* kCommand = "play";

// The driver's window handle is a GlWindow in this player; callers still check for null.
platform::GlWindow* window_of(DeviceDriver* device) {
    return device ? static_cast<platform::GlWindow*>(device->get_hwnd()) : nullptr;
}

}  // namespace

PlayAction play_action_for_key(int key) {
    switch (key) {
    case ' ': return PlayAction::kPause;
    case platform::keys::kLeft: return PlayAction::kBeatBack;
    case platform::keys::kRight: return PlayAction::kBeatOn;
    // Page Up goes back, as it goes up a tracker's rows.
    case platform::keys::kPageUp: return PlayAction::kBarBack;
    case platform::keys::kPageDown: return PlayAction::kBarOn;
    case platform::keys::kHome: return PlayAction::kToStart;
    case 'r': return PlayAction::kReload;
    case platform::keys::kF1: return PlayAction::kOverlay;
    default: return PlayAction::kNone;
    }
}

int64_t PlaySession::steady_wall_clock() {
    // A steady clock never runs backwards when the system time is changed. Its starting point is
    // arbitrary, so only differences between readings mean anything.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Members are initialised in the order they are declared: source_ reads the path from settings_,
// because the parameter has been moved from by then, and clock_ keeps a reference to music_.
PlaySession::PlaySession(ClassRegistry& registry, SoundLibrary& sound, PlaySettings settings, WallClock wall_clock)
    : registry_(registry),
      settings_(std::move(settings)),
      source_(settings_.path),
      wall_clock_(std::move(wall_clock)),
      music_(&sound),
      clock_(music_),
      overlay_shown_(settings_.overlay) {}

PlaySession::~PlaySession() { close(); }

// ---- Opening ---------------------------------------------------------------

int PlaySession::open() {
    std::string problem;
    if (const int status = source_.load(registry_, document_, problem)) return status;
    Composition& composition = *document_.composition;
    clock_.set_timing(composition.get_bpm(), composition.get_beat_division());
    // Needs the timing set just above, since a start given in seconds or bars becomes ticks at
    // this document's tempo.
    const int32_t start = settings_.start ? settings_.start->tick(clock_) : 0;
    // When watching, a start past the end is accepted: step() then holds the last frame, and an
    // edit may lengthen the composition.
    if (start > 0 && start >= composition.get_length() && !settings_.watch)
        return fail(kCommand, "--start", "the composition ends before that (tick " + std::to_string(start) +
                                             " of " + std::to_string(composition.get_length()) + ")",
                    kUsageError);
    // From here on failures are the player's own, shown as it shows them.
    set_graphical_message_boxes(true);
    open_music();
    if (const int status = open_window()) return status;
    // Started only after the window and the effects are ready, so that their set-up time is not
    // taken from the music.
    clock_.start(start);
    if (settings_.watch) watcher_.watch(source_.watched_files(), wall_clock_());
    frames_counted_from_ = wall_clock_();
    return 0;
}

void PlaySession::open_music() {
    const std::string path =
        settings_.music_path.empty() ? find_music(document_.music_file, source_.path()) : settings_.music_path;
    std::string why;
    if (!path.empty()) {
        // The bytes are kept in a member, so the pointer handed to the music player stays valid
        // after this function returns.
        if (read_regular_file(path, music_bytes_, why) == ReadFailure::kNone) {
            music_.set_music_data(music_bytes_.data(), uint32_t(music_bytes_.size()));
        } else {
            std::fprintf(stderr, "vistrada play: cannot read the music '%s': %s; playing without it\n", path.c_str(),
                         why.c_str());
        }
    }
    music_.set_music_file_name(document_.music_file);
    // Without music the counter clock takes over; nothing to check.
    music_.open_music();
}

// The player's start: the devices open with the document's layout, then
// every effect and importable is initialised with them.
int PlaySession::open_window() {
    Composition& composition = *document_.composition;
    time_context_ = std::make_unique<TimeContext>(make_time_context(composition));
    feedback_.set_composition(&composition);
    feedback_.set_file_list(document_.file_list.get());
    feedback_.set_device_context(document_.devices.get());
    DeviceSettings settings;
    settings.fullscreen = settings_.fullscreen;
    settings.fullscreen_width = settings_.width;
    settings.fullscreen_height = settings_.height;
    // The settings carry only a pointer, so the feedback has to be a member that outlives this
    // call, and it is filled in before the devices open.
    settings.context = &feedback_;
    if (!init_graphics_devices(document_, settings)) return kUnavailable;
    initialize_document(1, composition, document_.file_list.get(), document_.devices.get());
    device_ = first_device_driver(document_.devices.get());
    if (!device_) return fail(kCommand, "cannot play '" + settings_.path + "'", "it has no graphics device", kDataError);
    // Kept so that a failed reload can append its reason to the title and a later good one can
    // restore it.
    if (platform::GlWindow* window = window_of(device_)) window_title_ = window->title();
    return 0;
}

// ---- The loop --------------------------------------------------------------

int PlaySession::run() {
    while (step()) {
    }
    return 0;
}

bool PlaySession::step() {
    if (!take_window_messages()) return false;
    // Comes after the keys and before the clock is read, so the tick and the length below both
    // belong to the new document and a seek shows in this very frame.
    if (settings_.watch && watcher_.changed(wall_clock_())) reload();
    int32_t tick = clock_.tick();
    const int32_t length = document_.composition->get_length();
    if (tick >= length) {
        if (!settings_.watch) return false;
        // Watching: the window stays, holding the last frame.
        hold_at_end(length);
        // Read again because holding moved the clock: with a length of 4096 the frame drawn is
        // 4095, the last one inside the composition.
        tick = clock_.tick();
    }
    draw(tick);
    return true;
}

// Dispatches every waiting message to its window (the device posts the quit
// message for Escape and the close box) and acts on the keys.
bool PlaySession::take_window_messages() {
    using Message = platform::WindowMessage;
    const platform::GlWindow* window = window_of(device_);
    const uint32_t window_id = window ? window->id() : 0;
    Message message;
    while (platform::take_window_message(message)) {
        platform::GlWindow::dispatch(message);
        // Messages for other windows are dispatched but not acted on here; one with window id 0
        // counts as ours too.
        const bool ours = message.window_id == window_id || message.window_id == 0;
        if (message.kind == Message::kPostedQuit && ours) return false;
        if (message.kind == Message::kKeyDown && ours) apply(play_action_for_key(message.key));
    }
    return true;
}

void PlaySession::apply(PlayAction action) {
    switch (action) {
    case PlayAction::kNone: break;
    case PlayAction::kPause: clock_.toggle_pause(); break;
    case PlayAction::kBeatBack: clock_.seek_beats(-1); break;
    case PlayAction::kBeatOn: clock_.seek_beats(1); break;
    case PlayAction::kBarBack: clock_.seek_bars(-1); break;
    case PlayAction::kBarOn: clock_.seek_bars(1); break;
    case PlayAction::kToStart: clock_.seek(0); break;
    case PlayAction::kReload: reload(); break;
    case PlayAction::kOverlay: overlay_shown_ = !overlay_shown_; break;
    }
}

void PlaySession::hold_at_end(int32_t length) {
    // Pause before seeking: toggle_pause() records the clock's current tick as the held one, which
    // would overwrite the tick sought if the order were reversed.
    if (!clock_.paused()) clock_.toggle_pause();
    clock_.seek(std::max(length - 1, 0));
}

void PlaySession::draw(int32_t tick, bool present) {
    // The frame is not presented yet, so that the overlay lands in the same back buffer before
    // flush() shows both together.
    draw_frame(*document_.composition, *document_.devices, *time_context_, tick, /*present=*/false);
    // Set before the overlay is built, since overlay_text() describes this tick rather than
    // reading the clock again.
    last_frame_tick_ = tick;
    if (overlay_shown_) {
        // Saving and restoring the state keeps the overlay's drawing settings out of the next
        // frame.
        device_->push_state();
        draw_overlay(*device_, overlay_text());
        device_->pop_state();
    }
    if (!present) return;
    device_->flush();
    count_frame();
}

void PlaySession::count_frame() {
    ++frames_since_;
    const int64_t now = wall_clock_();
    const int64_t elapsed = now - frames_counted_from_;
    // The rate is averaged over at least a second, so the figure stays readable: 90 frames in 1500
    // ms give 60.0. Until the first second has passed it remains 0.
    if (elapsed < 1000) return;
    frames_per_second_ = frames_since_ * 1000.0 / double(elapsed);
    frames_since_ = 0;
    frames_counted_from_ = now;
}

std::vector<std::string> PlaySession::overlay_text() {
    OverlayFacts facts;
    // Before the first frame last_frame_tick_ is -1, and the clock's time stands in for it.
    facts.tick = last_frame_tick_ < 0 ? clock_.tick() : last_frame_tick_;
    facts.ticks_per_second = clock_.ticks_per_second();
    facts.ticks_per_beat = clock_.ticks_per_beat();
    facts.frames_per_second = frames_per_second_;
    facts.paused = clock_.paused();
    facts.layers = active_layer_names(*document_.composition, facts.tick);
    facts.problem = load_problem_;
    return overlay_lines(facts);
}

// ---- Reloading -------------------------------------------------------------

bool PlaySession::reload() {
    // Loaded into a separate document, so a failure leaves the one being played untouched.
    Document fresh;
    std::string problem;
    const int status = source_.load(registry_, fresh, problem);
    // Done after a failed load as well: the set of files may have changed, and the edit that
    // repairs a broken one has to be noticed.
    if (settings_.watch) watcher_.watch(source_.watched_files(), wall_clock_());
    if (status) {
        show_load_problem(problem);
        return false;
    }
    adopt(fresh);
    show_load_problem({});
    return true;
}

// Takes the fresh document's composition and files into the open window:
// its own device never opens, the window stays, and the music goes on.
void PlaySession::adopt(Document& fresh) {
    // The old size is read before the swap, as afterwards document_ holds the new composition.
    const int old_width = document_.composition->get_layout_width();
    const int old_height = document_.composition->get_layout_height();
    device_->activate();  // the old document's GL objects go with it
    // Only the composition and file list change hands; document_ keeps its open devices. The old
    // pair, now in fresh, is released straight after, while the device is active, instead of when
    // reload() returns.
    std::swap(document_.composition, fresh.composition);
    std::swap(document_.file_list, fresh.file_list);
    document_.music_file = fresh.music_file;
    fresh.composition.reset();
    fresh.file_list.reset();

    Composition& composition = *document_.composition;
    fit_viewport_to_layout(old_width, old_height);
    // The time context and the feedback were made for the old composition, so they are renewed
    // before anything in the new one is initialised.
    time_context_ = std::make_unique<TimeContext>(make_time_context(composition));
    feedback_.set_composition(&composition);
    feedback_.set_file_list(document_.file_list.get());
    initialize_document(1, composition, document_.file_list.get(), document_.devices.get());
    // The music's position stays and is read at the new rate: 4 seconds in, a change from 2048 to
    // 1024 ticks per second moves the tick from 8192 to 4096. A paused clock whose tempo is
    // unchanged keeps its exact tick.
    clock_.set_timing(composition.get_bpm(), composition.get_beat_division());
}

// A new layout size: the document's rectangle changes, fitted into the
// window as when it opened.
void PlaySession::fit_viewport_to_layout(int old_width, int old_height) {
    const Composition& composition = *document_.composition;
    const int width = composition.get_layout_width(), height = composition.get_layout_height();
    if (width == old_width && height == old_height) return;
    auto* viewport = static_cast<Viewport*>(device_->query_interface(super_class::kViewport));
    platform::GlWindow* window = window_of(device_);
    if (!viewport || !window) return;
    const Box2 document_box{{0, 0}, {float(width), float(height)}};
    viewport->set_layout(document_box);
    viewport->set_viewport(document_box);
    int pixels_wide = 0, pixels_high = 0;
    window->get_drawable_size(pixels_wide, pixels_high);
    // Passing the window's present pixel size after the new layout and viewport are set makes the
    // device fit them again, though the window itself has not changed size.
    device_->set_size(0, 0, pixels_wide, pixels_high);
}

// An empty problem means success: it clears the stored text and puts the original title back.
void PlaySession::show_load_problem(const std::string& problem) {
    if (!problem.empty())
        std::fprintf(stderr, "vistrada play: reload failed; still playing the last good document\n");
    load_problem_ = problem;
    if (platform::GlWindow* window = window_of(device_))
        window->set_title(problem.empty() ? window_title_ : window_title_ + " - reload failed: " + problem);
}

// ---- Closing ---------------------------------------------------------------

void PlaySession::close() {
    // The music stops before the document goes, and the feedback drops its pointers to the
    // document's parts before they are destroyed. The devices check covers a session whose load
    // never produced any. device_ belongs to the document, so it is cleared once that is closed.
    music_.stop_music();
    feedback_ = DeviceFeedback();
    if (document_.devices) close_played_document(document_);
    device_ = nullptr;
    time_context_.reset();
    music_.close_music();
}

}  // namespace vistrada::tools
