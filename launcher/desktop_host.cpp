/*
 * Implements the launcher's host calls with ImGui windows, message boxes, a hidden GL window and
 * the platform's cursor calls. setup_dialog runs its own frame loop until the dialog model has a
 * result. The progress dialog has no loop: it is redrawn just when progress_start or progress_set
 * is called. Both dialogs share draw_controls, which takes the model for live controls and null
 * for disabled ones.
 */
#include "launcher/desktop_host.h"

#include <imgui.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "launcher/bitmap.h"
#include "launcher/setup_dialog_model.h"
#include "platform/dialog_window.h"
#include "platform/gl_window.h"
#include "platform/message_box.h"

namespace vistrada {

namespace {

constexpr const char* kTitle = "halcyra";
// Dialogs 101 and 102 share one layout: the 400 x 300 picture, the progress
// bar and a row of controls below it.
constexpr int kDialogWidth = 400;
constexpr int kDialogHeight = 350;
constexpr int kPictureHeight = 300;
// Bounds the cursor loops below, which would otherwise never end if the returned count did not
// cross zero.
constexpr int kMaxCursorCalls = 100;

RgbPicture carried_picture(std::span<const platform::ResourceEntry> resources, const char* name) {
    RgbPicture picture;
    const auto resource = platform::find_resource(resources, "BITMAP", name);
    if (!resource || !read_bmp(resource->data, resource->size, picture)) {
        // A missing or unreadable bitmap becomes a single black pixel, so the dialogs still get a
        // valid texture, stretched over the picture area.
        picture.width = picture.height = 1;
        picture.rgb = {0, 0, 0};
    }
    return picture;
}

void* picture_texture(platform::DialogWindow& window, const RgbPicture& picture) {
    return window.texture(picture.rgb.data(), picture.width, picture.height);
}

// The row of controls: "Fullscreen", the resolution list, "www", "run",
// "exit". Disabled in the progress dialog.
void draw_controls(SetupDialogModel* model, int progress) {
    ImGui::SetCursorPos(ImVec2(0, float(kPictureHeight + 1)));
    // The empty overlay text suppresses the percentage ImGui would print by default; a progress of
    // 50 fills half the bar.
    ImGui::ProgressBar(float(progress) / 100.0f, ImVec2(float(kDialogWidth), 12), "");
    ImGui::SetCursorPos(ImVec2(4, float(kPictureHeight + 18)));
    const bool enabled = model != nullptr;
    if (!enabled) ImGui::BeginDisabled();
    // ImGui edits this local copy. The model changes through the command alone, and the next frame
    // reads its state back.
    bool fullscreen = model && model->fullscreen_checked();
    if (ImGui::Checkbox("Fullscreen", &fullscreen) && model) model->command(SetupDialogModel::kFullscreen);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(96);
    const bool list_enabled = model && model->list_enabled();
    // Adds a second disabled scope for the list alone. The condition must be the same at
    // EndDisabled below, since ImGui needs every begin to be matched.
    if (enabled && !list_enabled) ImGui::BeginDisabled();
    // The progress dialog has no model and shows the default entry. The value indexes kResolutions
    // directly, so it must be in range.
    const int selected = model ? model->selection() : kDefaultResolution;
    if (ImGui::BeginCombo("##resolution", kResolutions[selected].text)) {
        for (int i = 0; i < int(std::size(kResolutions)); ++i)
            if (ImGui::Selectable(kResolutions[i].text, i == selected) && model) model->select(i);
        ImGui::EndCombo();
    }
    if (enabled && !list_enabled) ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("www", ImVec2(52, 0)) && model) model->command(SetupDialogModel::kWww);
    ImGui::SameLine();
    if (ImGui::Button("run", ImVec2(52, 0)) && model) model->command(SetupDialogModel::kRun);
    ImGui::SameLine();
    if (ImGui::Button("exit", ImVec2(52, 0)) && model) model->command(SetupDialogModel::kExit);
    if (!enabled) ImGui::EndDisabled();
}

}  // namespace

std::string maker_web_address() {
    const char* setting = std::getenv("VISTRADA_WEB_ADDRESS");
    // An empty setting counts as unset.
    return setting && *setting ? setting : "https://halcyra.example.org/";
}

DesktopHost::DesktopHost() { set_graphical_message_boxes(true); }
DesktopHost::~DesktopHost() = default;

bool DesktopHost::has_display() { return platform::has_display(); }

bool DesktopHost::setup_dialog(SetupChoice& choice) {
    std::string error;
    auto window = platform::DialogWindow::open(kTitle, kDialogWidth, kDialogHeight, error);
    // A dialog that cannot open is reported and then treated like "exit", so the launcher ends
    // without playing.
    if (!window) {
        show_message_box("Error", "The setup dialog cannot open: " + error, MessageIcon::kError);
        return false;
    }
    // Created once for the window; the loop below reuses the texture in each frame.
    void* picture = picture_texture(*window, carried_picture(resources(), "211"));
    SetupDialogModel model(choice);
    model.open_web_page = [] { platform::open_address(maker_web_address()); };
    model.open();
    while (model.result() == SetupDialogModel::kOpen) {
        const bool open = window->frame([&] {
            ImGui::SetCursorPos(ImVec2(0, 0));
            ImGui::Image(picture, ImVec2(kDialogWidth, kPictureHeight));
            draw_controls(&model, 0);
        });
        // Closing the window or pressing Escape acts as "exit" and is tested first, so it wins
        // over Enter in the same frame.
        if (!open || window->escape_pressed())
            model.command(SetupDialogModel::kExit);
        else if (window->enter_pressed())
            model.command(SetupDialogModel::kRun);
        // Keeps the loop from spinning at full speed; at most about 100 frames run per second.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Copied back on "exit" as well, so the caller must go by the return value.
    choice = model.choice();
    return model.result() == SetupDialogModel::kRunResult;
}

void DesktopHost::draw_progress() {
    // Progress calls do nothing when the window failed to open or progress_stop has already closed
    // it.
    if (!progress_window_) return;
    progress_window_->frame([&] {
        ImGui::SetCursorPos(ImVec2(0, 0));
        ImGui::Image(progress_picture_, ImVec2(kDialogWidth, kPictureHeight));
        draw_controls(nullptr, progress_);
    });
}

void DesktopHost::progress_start() {
    std::string error;
    progress_window_ = platform::DialogWindow::open(kTitle, kDialogWidth, kDialogHeight, error);
    // Failure is silent here: the demo loads without a progress window.
    if (!progress_window_) return;
    progress_picture_ = picture_texture(*progress_window_, carried_picture(resources(), "210"));
    progress_ = 0;
    draw_progress();
}

void DesktopHost::progress_set(int percent) {
    progress_ = percent;
    draw_progress();
}

void DesktopHost::progress_stop() { progress_window_.reset(); }

void DesktopHost::probe_gl() {
    platform::GlWindow::Options options;
    options.title = "Test Caps";
    options.width = 640;
    options.height = 480;
    options.hidden = true;
    std::string error;
    auto window = platform::GlWindow::create(options, error);
    // The probe window closes on return. A failure only warns, and the launcher carries on.
    if (!window) show_message_box("ERROR", "Can't Create A GL Rendering Context.", MessageIcon::kWarning);
}

void DesktopHost::hide_cursor() {
    // The platform call returns a display count, and the cursor counts as hidden once it is
    // negative. One call here plus up to 100 in the loop makes 101 at most.
    int count = platform::show_cursor(false);
    for (int i = 0; count >= 0 && i < kMaxCursorCalls; ++i) count = platform::show_cursor(false);
}

void DesktopHost::show_cursor() {
    int count = platform::show_cursor(true);
    for (int i = 0; count < 0 && i < kMaxCursorCalls; ++i) count = platform::show_cursor(true);
}

void DesktopHost::fatal(const std::string& text) { show_message_box("Fatal Error", text, MessageIcon::kWarning); }

std::span<const platform::ResourceEntry> DesktopHost::resources() { return platform::program_resources(); }

std::filesystem::path DesktopHost::executable_directory() {
    std::error_code error;
    // If the link cannot be read, the result is an empty path rather than an exception, and file
    // names joined to it become relative to the working directory.
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

}  // namespace vistrada
