/*
 * Shows a message through the installed sink if there is one, else in an SDL box, else on stderr.
 * A mutex guards the sink and the graphical switch is atomic, so both can change while another
 * thread shows a message.
 */
#include "platform/message_box.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/gl_window.h"

namespace vistrada {

namespace {

std::mutex& sink_mutex() {
    static std::mutex mutex;
    return mutex;
}

MessageBoxSink& current_sink() {
    static MessageBoxSink sink;
    return sink;
}

std::atomic<bool> g_graphical{false};

uint32_t sdl_flags(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::kError: return SDL_MESSAGEBOX_ERROR;
    case MessageIcon::kWarning: return SDL_MESSAGEBOX_WARNING;
    default: return SDL_MESSAGEBOX_INFORMATION;
    }
}

}  // namespace

void set_graphical_message_boxes(bool graphical) { g_graphical = graphical; }

void show_message_box(const std::string& caption, const std::string& text, MessageIcon icon) {
    // The sink is copied under the lock but called after its release, so a sink may itself show a
    // message or replace the sink without deadlocking.
    MessageBoxSink sink;
    {
        std::lock_guard lock(sink_mutex());
        sink = current_sink();
    }
    if (sink) {
        sink(caption, text, icon);
        return;
    }
    // If SDL cannot show the box, the message still reaches stderr below.
    if (g_graphical && platform::has_display() &&
        SDL_ShowSimpleMessageBox(sdl_flags(icon), caption.c_str(), text.c_str(), nullptr) == 0)
        return;
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

MessageBoxSink set_message_box_sink(MessageBoxSink sink) {
    std::lock_guard lock(sink_mutex());
    MessageBoxSink previous = std::move(current_sink());
    current_sink() = std::move(sink);
    return previous;
}

}  // namespace vistrada
