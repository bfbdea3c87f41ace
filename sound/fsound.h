// The FSOUND interface of the sound module "fmod.so": the twelve entry points
// the program binds, their calling convention, and the numbers that callers
// pass and get back. Shared by the module (which defines the functions) and
// the binding (which looks them up), so both agree on every signature.
//
// This header includes no library: the module's SDL and mpg123 code stays in
// its own .cpp files.
#pragma once

#include <cstdint>

// The entry points use the platform's C calling convention; on 32-bit x86 the
// library's own convention (callee pops, decorated "_Name@bytes") applies.
#if defined(__i386__)
#define FSOUND_API __attribute__((stdcall))
#else
#define FSOUND_API
#endif

// A stream handle: opaque to callers.
struct FSOUND_STREAM;

namespace vistrada::fsound {

// ---- Stream-open modes --------------------------------------------------
// The program passes 0x802B for a memory block, 0x2B for a file name and
// 0x2002B for its retry. Only kLoadMemory changes what the module does:
// streams always play once and decode sample-accurately.
inline constexpr unsigned int kLoopOff = 0x1;
inline constexpr unsigned int kLoopNormal = 0x2;
inline constexpr unsigned int k8Bits = 0x8;
inline constexpr unsigned int kMono = 0x20;
inline constexpr unsigned int kLoadMemory = 0x8000;
inline constexpr unsigned int kMpegAccurate = 0x20000;

// ---- Channels and pan ---------------------------------------------------
inline constexpr int kFreeChannel = -1;  // Stream_Play: any free channel
inline constexpr int kAllChannels = -3;  // SetPan: every channel
inline constexpr int kStereoPan = -1;    // SetPan: stereo pass-through
inline constexpr int kPanCentre = 128;   // pans run 0 (left) .. 255 (right)

// ---- Error codes (FSOUND_GetError) -------------------------------------
enum Error : int {
    kErrNone = 0,
    kErrBusy = 1,            // command not allowed after FSOUND_Init
    kErrUninitialized = 2,   // FSOUND_Init was not called
    kErrInit = 3,            // the output device could not be opened
    kErrAllocated = 4,
    kErrPlay = 5,
    kErrOutputFormat = 6,
    kErrCooperativeLevel = 7,
    kErrCreateBuffer = 8,
    kErrFileNotFound = 9,
    kErrFileFormat = 10,     // not an MP3 stream
    kErrFileBad = 11,        // the file could not be read
    kErrMemory = 12,
    kErrVersion = 13,
    kErrInvalidParam = 14,
    kErrNoEax = 15,
    kErrNoEax2 = 16,
    kErrChannelAlloc = 17,   // no free channel
    kErrRecord = 18,
    kErrMediaPlayer = 19,
};

// ---- Entry-point types, in binding order --------------------------------
// Byte results are signed chars: non-zero is success.
using StreamCloseFn = signed char(FSOUND_API*)(FSOUND_STREAM* stream);
using StreamOpenFn = FSOUND_STREAM*(FSOUND_API*)(const char* name_or_data, unsigned int mode, int offset,
                                                int length);
using GetErrorFn = int(FSOUND_API*)();
using InitFn = signed char(FSOUND_API*)(int mix_rate, int max_channels, unsigned int flags);
using CloseFn = void(FSOUND_API*)();
using SetOutputFn = signed char(FSOUND_API*)(int output_type);
using StreamPlayFn = int(FSOUND_API*)(int channel, FSOUND_STREAM* stream);
using StreamSetTimeFn = signed char(FSOUND_API*)(FSOUND_STREAM* stream, int milliseconds);
using StreamGetTimeFn = int(FSOUND_API*)(FSOUND_STREAM* stream);
using StreamStopFn = signed char(FSOUND_API*)(FSOUND_STREAM* stream);
using SetPanFn = signed char(FSOUND_API*)(int channel, int pan);
using SetBufferSizeFn = signed char(FSOUND_API*)(int milliseconds);

}  // namespace vistrada::fsound
