// The demo's launcher host on a desktop: dialogs drawn with Dear ImGui,
// message boxes, the cursor, the GL probe and the resources linked into the
// executable.
#pragma once

#include <memory>

#include "launcher/launcher.h"

namespace vistrada {

namespace platform {
class DialogWindow;
}

class DesktopHost : public LauncherHost {
public:
    DesktopHost();
    ~DesktopHost() override;

    bool has_display() override;
    bool setup_dialog(SetupChoice& choice) override;
    void progress_start() override;
    void progress_set(int percent) override;
    void progress_stop() override;
    void probe_gl() override;
    void hide_cursor() override;
    void show_cursor() override;
    void fatal(const std::string& text) override;
    std::span<const platform::ResourceEntry> resources() override;
    std::filesystem::path executable_directory() override;

private:
    void draw_progress();

    std::unique_ptr<platform::DialogWindow> progress_window_;
    void* progress_picture_ = nullptr;
    int progress_ = 0;
};

// The maker's web page "www" opens: the setting VISTRADA_WEB_ADDRESS, by
// default the demo's page.
std::string maker_web_address();

}  // namespace vistrada
