#include "platform/message_box.h"

#include <cstdio>
#include <mutex>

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

}  // namespace

void show_message_box(const std::string& caption, const std::string& text, MessageIcon icon) {
    MessageBoxSink sink;
    {
        std::lock_guard lock(sink_mutex());
        sink = current_sink();
    }
    if (sink) {
        sink(caption, text, icon);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

MessageBoxSink set_message_box_sink(MessageBoxSink sink) {
    std::lock_guard lock(sink_mutex());
    MessageBoxSink previous = std::move(current_sink());
    current_sink() = std::move(sink);
    return previous;
}

}  // namespace vistrada
