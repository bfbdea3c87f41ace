// User-visible failures: message boxes with a caption ("Load Error",
// "Error", "Fatal Error", ...). Without a display (or before the window
// system is up) the caption and text go to stderr. Tests install a sink.
#pragma once

#include <functional>
#include <string>

namespace vistrada {

enum class MessageIcon { kNone, kError, kWarning, kInformation };

void show_message_box(const std::string& caption, const std::string& text,
                      MessageIcon icon = MessageIcon::kError);

// Programs with windows (the player, the demo) show real message boxes when
// there is a display; tools keep to stderr.
void set_graphical_message_boxes(bool graphical);

using MessageBoxSink =
    std::function<void(const std::string& caption, const std::string& text, MessageIcon icon)>;
// Replaces the sink; returns the previous one. An empty sink restores the
// default behaviour.
MessageBoxSink set_message_box_sink(MessageBoxSink sink);

}  // namespace vistrada
