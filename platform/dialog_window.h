// A small window for the demo's setup and progress dialogs, drawn with Dear
// ImGui over its own GL context. One frame at a time: the dialog's code
// draws with ImGui calls inside `frame`.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vistrada::platform {

class DialogWindow {
public:
    // Null (with `error` set) without a display or a GL context.
    static std::unique_ptr<DialogWindow> open(const std::string& title, int width, int height, std::string& error);
    ~DialogWindow();
    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;

    // Takes the waiting window events, then draws one frame with `draw`.
    // False once the window has been closed (close box).
    bool frame(const std::function<void()>& draw);
    // True when Escape was pressed since the last frame.
    bool escape_pressed() const { return escape_; }
    // True when Enter was pressed since the last frame (the default button).
    bool enter_pressed() const { return enter_; }
    // A texture of an RGB picture (top row first) for ImGui::Image.
    void* texture(const uint8_t* rgb, int width, int height);

private:
    DialogWindow() = default;
    struct Native;
    std::unique_ptr<Native> native_;
    bool escape_ = false;
    bool enter_ = false;
};

// Opens an address with the desktop's handler (xdg-open), started directly
// with an argument vector, never through a shell. False when it cannot be
// started.
bool open_address(const std::string& address);

}  // namespace vistrada::platform
