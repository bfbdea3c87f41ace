// Captures the debug channel and the message boxes while a test runs.
#pragma once

#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/message_box.h"

namespace vistrada::testing {

// Each of the two classes here installs its own recorder as the channel's sink when constructed
// and puts back the sink it found when destroyed, so captures on one channel must end in reverse
// order of their start.
class DebugCapture {
public:
    DebugCapture() {
        // The sink holds this object's address, so the capture must stay where it was built.
        previous_ = set_debug_sink([this](const std::string& text) { text_ += text; });
    }
    ~DebugCapture() { set_debug_sink(previous_); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
    DebugSink previous_;
};

struct ShownMessage {
    std::string caption;
    std::string text;
};

class MessageBoxCapture {
public:
    MessageBoxCapture() {
        previous_ = set_message_box_sink([this](const std::string& caption, const std::string& text, MessageIcon) {
            shown_.push_back({caption, text});
        });
    }
    ~MessageBoxCapture() { set_message_box_sink(previous_); }
    const std::vector<ShownMessage>& shown() const { return shown_; }

private:
    std::vector<ShownMessage> shown_;
    MessageBoxSink previous_;
};

}  // namespace vistrada::testing
