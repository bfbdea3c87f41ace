// The sound library's twelve entry points, bound at run time from its module
// ("fmod.so", loaded from the file or from memory), and the logging wrappers
// through which the music code calls them.
//
// Every wrapper writes a line "Called: ..." describing the call, forwards
// it, and completes the line with " = <result>\n" (the close wrapper has no
// result line, so the next line continues after it). Lines go to the debug
// channel and are appended to the sound-call log file: the path in
// VISTRADA_SOUND_LOG, by default "stubs.txt" in the system temp directory;
// when the file cannot be opened, to the debug channel only. The file is
// opened and closed for every line, so a log survives any crash.
#pragma once

#include <functional>
#include <string>

#include "sound/fsound.h"

namespace vistrada {

class DynamicLibrary;
class MemoryLibrary;

class SoundLibrary {
public:
    // The entry points, in binding order; null when the module lacks one.
    struct Table {
        fsound::StreamCloseFn FSOUND_Stream_Close = nullptr;
        fsound::StreamOpenFn FSOUND_Stream_Open = nullptr;
        fsound::GetErrorFn FSOUND_GetError = nullptr;
        fsound::InitFn FSOUND_Init = nullptr;
        fsound::CloseFn FSOUND_Close = nullptr;
        fsound::SetOutputFn FSOUND_SetOutput = nullptr;       // bound, never called
        fsound::StreamPlayFn FSOUND_Stream_Play = nullptr;
        fsound::StreamSetTimeFn FSOUND_Stream_SetTime = nullptr;
        fsound::StreamGetTimeFn FSOUND_Stream_GetTime = nullptr;
        fsound::StreamStopFn FSOUND_Stream_Stop = nullptr;
        fsound::SetPanFn FSOUND_SetPan = nullptr;
        fsound::SetBufferSizeFn FSOUND_SetBufferSize = nullptr;  // bound, never called
    };

    // Finds an export by name; null when absent.
    using Lookup = std::function<void*(const char* name)>;

    // ---- Binding ----
    // Each fills the whole table, trying every entry's decorated name
    // ("_FSOUND_Init@12") first and its plain name second; a missing entry
    // stays null without a report. They return true.
    bool bind(const Lookup& lookup);
    bool bind_from_module(const DynamicLibrary& module);
    bool bind_from_memory_module(const MemoryLibrary& module);
    // A PE32 image mapped by load_memory_module. Its functions are 32-bit
    // x86 code: callable only in a 32-bit x86 build. Defined by the launcher
    // (launcher/sound_binding.cpp), which maps such images.
    bool bind_from_memory_module(void* pe_module_base);

    const Table& table() const { return table_; }
    Table& table() { return table_; }

    // ---- Logging wrappers ----
    // A wrapper whose entry point is missing logs the call and answers as
    // a failed call would (0, null, or -1 for the channel).
    signed char init(int mix_rate, int max_channels, unsigned int flags);
    int get_error();
    // Logged as FSOUND_Stream_OpenFile; forwards with offset 0.
    FSOUND_STREAM* stream_open(const char* name_or_data, unsigned int mode, int length);
    signed char stream_close(FSOUND_STREAM* stream);
    int stream_play(int channel, FSOUND_STREAM* stream);
    signed char stream_set_time(FSOUND_STREAM* stream, int milliseconds);
    int stream_get_time(FSOUND_STREAM* stream);
    signed char stream_stop(FSOUND_STREAM* stream);
    signed char set_pan(int channel, int pan);  // logged as FSOUND_Stream_SetPan
    void close();

private:
    Table table_;
};

// The process-wide table the launcher binds and the player uses.
SoundLibrary& sound_library();

// The sound-call log file's path (VISTRADA_SOUND_LOG, or "stubs.txt" in the
// system temp directory).
std::string sound_log_path();

// Formats one log line and writes it to the debug channel and the log file.
void sound_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vistrada
