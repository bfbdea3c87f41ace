/*
 * Takes a loaded document through one run: point the feedback at it, open music and devices,
 * prepare the effects, draw until the end, then tear down. The loop asks the music clock for the
 * time, turns it into a tick and draws that tick, so frame rate affects smoothness and not speed.
 * The document has to exist until teardown has closed it. Once the music has been opened, run's
 * failure exits go through the same teardown as a normal end.
 */
#include "player/player.h"

#include "player/sound_library.h"
#include "player/chunk_status.h"
#include "player/composition.h"
#include "player/device_context.h"
#include "player/device_driver.h"
#include "player/device_setup.h"
#include "player/file_list.h"
#include "player/frame.h"
#include "player/framework_classes.h"
#include "player/player_host.h"

namespace vistrada {

// ---- DeviceFeedback --------------------------------------------------------

void DeviceFeedback::set_composition(Composition* composition) { composition_ = composition; }
void DeviceFeedback::set_file_list(FileList* files) { files_ = files; }
void DeviceFeedback::set_device_context(DeviceContext* devices) { devices_ = devices; }

void DeviceFeedback::notify(uint32_t reason) {
    if (composition_ && files_ && devices_) initialize_document(reason, *composition_, files_, devices_);
}

// ---- Player ----------------------------------------------------------------

Player::Player(SoundLibrary* sound) : music_(sound ? sound : &sound_library()) {}

Player::~Player() {
    // Teardown works on the document, so it comes before the release.
    teardown();
    release_document();
}

void Player::set_plugin_directory(const char* directory) { registry_.load_plugins(directory); }
void Player::register_class(PluginClass::ClassDescC* descriptor) { registry_.register_class(descriptor); }

bool Player::init(void* instance, bool fullscreen) {
    instance_ = instance;
    fullscreen_ = fullscreen;
    register_framework_classes(registry_);
    return true;
}

void Player::set_resolution(int width, int height) {
    fullscreen_width_ = width;
    fullscreen_height_ = height;
}

void Player::set_progress_callback(ProgressFunction callback) { progress_callback_ = callback; }

void Player::set_music_data(const void* data, uint32_t size) {
    music_data_ = data;
    music_size_ = size;
}

ProgressCallback Player::progress() const {
    if (!progress_callback_) return {};
    return [callback = progress_callback_](float fraction) { callback(fraction); };
}

void Player::release_document() { document_.reset(); }

int Player::load_document_file(const char* path) {
    release_document();
    document_.emplace();
    // The qualifier is needed: the member of the same name hides the free function.
    return int(vistrada::load_document_file(path, registry_, *document_, progress()));
}

int Player::load_document_memory(const void* data, uint64_t size) {
    // Released before the arguments are checked, so a call without data also drops the document
    // loaded earlier.
    release_document();
    if (!data || size == 0) return int(chunk_status::kNotOpen);
    document_.emplace();
    return int(vistrada::load_document_memory(data, size, registry_, *document_, progress()));
}

int Player::run() {
    frames_drawn_ = 0;
    last_frame_tick_ = -1;
    if (!has_document()) return -1;
    Document& document = *document_;
    Composition& composition = *document.composition;
    time_context_ = std::make_unique<TimeContext>(make_time_context(composition));
    // Filled in before the devices open, because they get the feedback as their context and may
    // call notify from then on.
    feedback_.set_composition(&composition);
    feedback_.set_file_list(document.file_list.get());
    feedback_.set_device_context(document.devices.get());

    // Without music the counter clock takes over; nothing to check.
    music_.set_music_data(music_data_, music_size_);
    music_.set_music_file_name(document.music_file);
    music_.open_music();

    DeviceSettings settings;
    settings.instance = instance_;
    settings.fullscreen = fullscreen_;
    settings.fullscreen_width = fullscreen_width_;
    settings.fullscreen_height = fullscreen_height_;
    settings.context = &feedback_;
    if (!init_graphics_devices(document, settings)) {
        teardown();
        return -1;
    }
    // Whatever size the settings hold after device setup is kept for the next run.
    fullscreen_width_ = settings.fullscreen_width;
    fullscreen_height_ = settings.fullscreen_height;
    initialize_document(1, composition, document.file_list.get(), document.devices.get());
    if (!first_device_driver(document.devices.get())) {
        teardown();
        return -1;
    }
    const int result = run_loop(*time_context_);
    teardown();
    return result;
}

int Player::run_loop(TimeContext& time_context) {
    Document& document = *document_;
    Composition& composition = *document.composition;
    DeviceDriver* device = first_device_driver(document.devices.get());
    music_.start_clock(composition.get_bpm(), composition.get_beat_division());
    const int32_t length = composition.get_length();
    // 256 ticks per beat division: division 4 at 120 BPM gives 4 * 120 * 256 / 60 = 2048 a second.
    // The cast keeps the product out of integer arithmetic, where it could overflow.
    const double ticks_per_second = double(composition.get_beat_division()) * composition.get_bpm() * 256.0 / 60.0;
    for (;;) {
        if (!player_host().pump_window_events(device)) break;
        const int32_t tick = frame_tick(music_.get_time_ms(), ticks_per_second);
        // Tested before drawing, so the tick equal to the length is not drawn; with a length of 0
        // a clock starting at 0 draws nothing and last_frame_tick_ stays at -1.
        if (tick >= length) break;
        time_context.set_frame_tag(1);
        draw_frame(composition, *document.devices, time_context, tick);
        ++frames_drawn_;
        last_frame_tick_ = tick;
    }
    return 0;
}

// Stops the music, releases the composition and the file list, closes the
// devices (and so the window) and the time context, then the sound device.
void Player::teardown() {
    music_.stop_music();
    if (document_) {
        // The feedback points into the document about to be closed; clearing it first makes a
        // notify during closing do nothing.
        feedback_ = DeviceFeedback();
        close_played_document(*document_);
    }
    time_context_.reset();
    music_.close_music();
}

}  // namespace vistrada
