/*
 * Hands each diagnostic text to the installed sink or, without one, to stderr when the environment
 * asks for it.
 */
#include "platform/debug_output.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace vistrada {

namespace {

std::mutex& sink_mutex() {
    static std::mutex mutex;
    return mutex;
}

DebugSink& current_sink() {
    static DebugSink sink;
    return sink;
}

bool debug_enabled() {
    // Evaluated once, so later changes to the environment have no effect; unset, empty and "0"
    // mean off.
    static const bool enabled = [] {
        const char* value = std::getenv("VISTRADA_DEBUG");
        return value && std::strcmp(value, "0") != 0 && *value;
    }();
    return enabled;
}

}  // namespace

void debug_output(const std::string& text) {
    DebugSink sink;
    {
        // Copying under the lock and calling outside it lets a sink call back into these functions
        // without deadlock.
        std::lock_guard lock(sink_mutex());
        sink = current_sink();
    }
    if (sink) {
        sink(text);
    } else if (debug_enabled()) {
        std::fputs(text.c_str(), stderr);
    }
}

void debug_output(const char* text) { debug_output(std::string(text ? text : "")); }

DebugSink set_debug_sink(DebugSink sink) {
    std::lock_guard lock(sink_mutex());
    DebugSink previous = std::move(current_sink());
    current_sink() = std::move(sink);
    return previous;
}

}  // namespace vistrada
