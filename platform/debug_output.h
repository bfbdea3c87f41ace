// The debug channel: where the program's diagnostics go (plug-in loading,
// buffer set-up, scene file lookups, sound-library calls). Silent unless the
// environment sets VISTRADA_DEBUG=1, then written to stderr. Tests install a
// sink to see the lines.
#pragma once

#include <functional>
#include <string>

namespace vistrada {

void debug_output(const char* text);
void debug_output(const std::string& text);

using DebugSink = std::function<void(const std::string&)>;
// Replaces the sink; returns the previous one. An empty sink restores the
// default behaviour.
DebugSink set_debug_sink(DebugSink sink);

}  // namespace vistrada
