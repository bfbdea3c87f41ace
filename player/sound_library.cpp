/*
 * Looks up twelve sound functions by name, keeps their addresses in a table, and forwards calls
 * through that table while logging them. The two module overloads here only wrap the module's
 * symbol lookup and hand it to bind, which fills the slots one by one. A wrapper logs the call's
 * text before it forwards and the result afterwards, so a call that never returns leaves its own
 * text as the last entry. Binding has to come first: until then the slots are null and the
 * wrappers answer with their fallback values.
 */
#include "player/sound_library.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/debug_output.h"
#include "platform/dynamic_library.h"
#include "platform/memory_library.h"

namespace vistrada {

namespace {

// The exports, in binding order: decorated name, plain name.
struct EntryName {
    const char* decorated;
    const char* plain;
};
// bind picks these rows by index, so a row that moves must take its index there with it; otherwise
// an address lands in a slot of another function type. The number after @ is the size of the
// arguments in bytes under the 32-bit stdcall convention: Stream_Open takes four 4-byte arguments,
// hence @16.
constexpr EntryName kEntryNames[] = {
    {"_FSOUND_Stream_Close@4", "FSOUND_Stream_Close"},
    {"_FSOUND_Stream_Open@16", "FSOUND_Stream_Open"},
    {"_FSOUND_GetError@0", "FSOUND_GetError"},
    {"_FSOUND_Init@12", "FSOUND_Init"},
    {"_FSOUND_Close@0", "FSOUND_Close"},
    {"_FSOUND_SetOutput@4", "FSOUND_SetOutput"},
    {"_FSOUND_Stream_Play@8", "FSOUND_Stream_Play"},
    {"_FSOUND_Stream_SetTime@8", "FSOUND_Stream_SetTime"},
    {"_FSOUND_Stream_GetTime@4", "FSOUND_Stream_GetTime"},
    {"_FSOUND_Stream_Stop@4", "FSOUND_Stream_Stop"},
    {"_FSOUND_SetPan@8", "FSOUND_SetPan"},
    {"_FSOUND_SetBufferSize@4", "FSOUND_SetBufferSize"},
};

// Fn is deduced from the slot, so the untyped address is cast to exactly the type the wrappers
// later call it with.
template <typename Fn>
void bind_entry(Fn& slot, const SoundLibrary::Lookup& lookup, const EntryName& name) {
    void* address = lookup(name.decorated);
    if (!address) address = lookup(name.plain);
    // Null is stored too when both names fail, so binding again clears a slot that an earlier
    // module had filled.
    slot = reinterpret_cast<Fn>(address);
}

// Writes the text as it comes and adds no newline. That lets the two halves a wrapper logs join
// into one line.
void append_to_log(const std::string& line) {
    const std::string path = sound_log_path();
    // Append mode creates the file when it is absent and keeps what earlier runs wrote.
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (!file) return;
    std::fputs(line.c_str(), file);
    std::fclose(file);
}

}  // namespace

// ============================================================================
// Binding
// ============================================================================

bool SoundLibrary::bind(const Lookup& lookup) {
    bind_entry(table_.FSOUND_Stream_Close, lookup, kEntryNames[0]);
    bind_entry(table_.FSOUND_Stream_Open, lookup, kEntryNames[1]);
    bind_entry(table_.FSOUND_GetError, lookup, kEntryNames[2]);
    bind_entry(table_.FSOUND_Init, lookup, kEntryNames[3]);
    bind_entry(table_.FSOUND_Close, lookup, kEntryNames[4]);
    bind_entry(table_.FSOUND_SetOutput, lookup, kEntryNames[5]);
    bind_entry(table_.FSOUND_Stream_Play, lookup, kEntryNames[6]);
    bind_entry(table_.FSOUND_Stream_SetTime, lookup, kEntryNames[7]);
    bind_entry(table_.FSOUND_Stream_GetTime, lookup, kEntryNames[8]);
    bind_entry(table_.FSOUND_Stream_Stop, lookup, kEntryNames[9]);
    bind_entry(table_.FSOUND_SetPan, lookup, kEntryNames[10]);
    bind_entry(table_.FSOUND_SetBufferSize, lookup, kEntryNames[11]);
    return true;
}

bool SoundLibrary::bind_from_module(const DynamicLibrary& module) {
    // Capturing the module by reference is enough, because bind uses the lookup only while it runs
    // and keeps no copy.
    return bind([&module](const char* name) { return module.symbol(name); });
}

bool SoundLibrary::bind_from_memory_module(const MemoryLibrary& module) {
    return bind([&module](const char* name) { return module.symbol(name); });
}

// ============================================================================
// Log
// ============================================================================

std::string sound_log_path() {
    // A variable that is set but empty counts as unset.
    if (const char* setting = std::getenv("VISTRADA_SOUND_LOG"); setting && *setting) return setting;
    std::error_code error;
    // The overload with an error code reports a missing temp directory through it instead of
    // throwing, so logging can go on with the fallback.
    std::filesystem::path directory = std::filesystem::temp_directory_path(error);
    if (error) directory = "/tmp";
    return (directory / "stubs.txt").string();
}

// Formats in two passes, first to measure and then to write, so a line has no fixed length limit.
// For " = %d\n" with -1 the first pass returns 6 and the second fills a string of 6 characters.
void sound_log(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list copy;
    // A pass uses up its argument list, so the measuring pass works on a copy and the original
    // stays fresh for the writing pass.
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line;
    // An empty result or a formatting error (negative length) skips the second pass and leaves the
    // line empty.
    if (length > 0) {
        line.resize(static_cast<size_t>(length));
        // The extra byte is for the terminator, which falls on the string's own closing null.
        std::vsnprintf(line.data(), line.size() + 1, format, arguments);
    }
    va_end(arguments);
    debug_output(line);
    append_to_log(line);
}

// ============================================================================
// Logging wrappers
// ============================================================================

namespace {

// A stream handle "as an integer", the way the log prints it: its low 32 bits.
int handle_number(const FSOUND_STREAM* stream) {
    return static_cast<int>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(stream)));
}

}  // namespace

signed char SoundLibrary::init(int mix_rate, int max_channels, unsigned int flags) {
    // The flags are cast because %d expects an int; flags with the top bit set therefore appear as
    // a negative number.
    sound_log("Called: FSOUND_Init(%d, %d, %d)", mix_rate, max_channels, static_cast<int>(flags));
    const signed char result = table_.FSOUND_Init ? table_.FSOUND_Init(mix_rate, max_channels, flags) : 0;
    sound_log(" = %d\n", result);
    return result;
}

int SoundLibrary::get_error() {
    sound_log("Called: FSOUND_GetError()");
    // A missing entry point answers -1 here, as in stream_play, where the other integer results
    // use 0.
    const int result = table_.FSOUND_GetError ? table_.FSOUND_GetError() : -1;
    sound_log(" = %d\n", result);
    return result;
}

FSOUND_STREAM* SoundLibrary::stream_open(const char* name_or_data, unsigned int mode, int length) {
    // The argument may be a name or data in memory, so its address is logged; %s would need
    // terminated text.
    sound_log("Called: FSOUND_Stream_OpenFile(%p, %d, %d)", static_cast<const void*>(name_or_data),
              static_cast<int>(mode), length);
    FSOUND_STREAM* stream =
        table_.FSOUND_Stream_Open ? table_.FSOUND_Stream_Open(name_or_data, mode, 0, length) : nullptr;
    // The handle is printed in decimal here but with %p by the later calls. To follow a stream
    // through the log, convert it: 4096 here is address 0x1000 there.
    sound_log(" = %d\n", handle_number(stream));
    return stream;
}

signed char SoundLibrary::stream_close(FSOUND_STREAM* stream) {
    sound_log("Called: FSOUND_Stream_Close(%p)", static_cast<void*>(stream));
    const signed char result = table_.FSOUND_Stream_Close ? table_.FSOUND_Stream_Close(stream) : 0;
    sound_log(" = %d\n", result);
    return result;
}

int SoundLibrary::stream_play(int channel, FSOUND_STREAM* stream) {
    sound_log("Called: FSOUND_Stream_Play(%d, %p)", channel, static_cast<void*>(stream));
    const int result = table_.FSOUND_Stream_Play ? table_.FSOUND_Stream_Play(channel, stream) : -1;
    sound_log(" = %d\n", result);
    return result;
}

signed char SoundLibrary::stream_set_time(FSOUND_STREAM* stream, int milliseconds) {
    sound_log("Called: FSOUND_Stream_SetTime(%p, %d)", static_cast<void*>(stream), milliseconds);
    const signed char result =
        table_.FSOUND_Stream_SetTime ? table_.FSOUND_Stream_SetTime(stream, milliseconds) : 0;
    sound_log(" = %d\n", result);
    return result;
}

// Each call opens and closes the log file twice, once for the call and once for the result, which
// matters when the position is polled often.
int SoundLibrary::stream_get_time(FSOUND_STREAM* stream) {
    sound_log("Called: FSOUND_Stream_GetTime(%p)", static_cast<void*>(stream));
    const int result = table_.FSOUND_Stream_GetTime ? table_.FSOUND_Stream_GetTime(stream) : 0;
    sound_log(" = %d\n", result);
    return result;
}

signed char SoundLibrary::stream_stop(FSOUND_STREAM* stream) {
    sound_log("Called: FSOUND_Stream_Stop(%p)", static_cast<void*>(stream));
    const signed char result = table_.FSOUND_Stream_Stop ? table_.FSOUND_Stream_Stop(stream) : 0;
    sound_log(" = %d\n", result);
    return result;
}

signed char SoundLibrary::set_pan(int channel, int pan) {
    sound_log("Called: FSOUND_Stream_SetPan(%d, %d)", channel, pan);
    const signed char result = table_.FSOUND_SetPan ? table_.FSOUND_SetPan(channel, pan) : 0;
    sound_log(" = %d\n", result);
    return result;
}

void SoundLibrary::close() {
    sound_log("Called: FSOUND_Close()");
    // The slots keep their addresses afterwards, so later wrapper calls still reach the module.
    if (table_.FSOUND_Close) table_.FSOUND_Close();
}

SoundLibrary& sound_library() {
    // Built on the first call and shared from then on, with its slots null until a bind function
    // runs.
    static SoundLibrary library;
    return library;
}

}  // namespace vistrada
