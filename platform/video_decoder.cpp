#include "platform/video_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace vistrada::platform {

// Index
//   [SECTION] Memory input: the AVI bytes as FFmpeg's byte stream
//   [SECTION] Decoder state
//   [SECTION] Opening and indexing
//   [SECTION] Frames at times
//   [SECTION] RGB pictures

namespace {

constexpr int kInputBufferSize = 32 * 1024;

std::string describe(int averror) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    return text;
}

// ---- [SECTION] Memory input --------------------------------------------------

struct MemoryInput {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
};

int read_memory(void* opaque, uint8_t* buffer, int buffer_size) {
    auto& input = *static_cast<MemoryInput*>(opaque);
    const size_t left = input.size - input.position;
    if (left == 0 || buffer_size <= 0) return AVERROR_EOF;
    const size_t count = std::min(left, size_t(buffer_size));
    std::memcpy(buffer, input.data + input.position, count);
    input.position += count;
    return int(count);
}

int64_t seek_memory(void* opaque, int64_t offset, int whence) {
    auto& input = *static_cast<MemoryInput*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return int64_t(input.size);
    int64_t base;
    switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = int64_t(input.position); break;
    case SEEK_END: base = int64_t(input.size); break;
    default: return AVERROR(EINVAL);
    }
    int64_t target;
    if (__builtin_add_overflow(base, offset, &target) || target < 0 || uint64_t(target) > input.size)
        return AVERROR(EINVAL);
    input.position = size_t(target);
    return target;
}

// FFmpeg's own messages would go to stderr; the decoder reports through
// `error()` instead.
void quiet_ffmpeg() {
    static const bool done = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)done;
}

}  // namespace

// ---- [SECTION] Decoder state ---------------------------------------------------

struct VideoDecoder::State {
    struct Entry {
        int64_t pts;
        bool key;
    };

    MemoryInput input;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    int stream = -1;
    AVRational time_base{1, 1};
    AVPacket* packet = nullptr;
    AVFrame* decoded = nullptr;
    AVFrame* picture = nullptr;  // the current picture
    SwsContext* scaler = nullptr;
    std::vector<uint8_t> converted;  // top row first, before flipping

    std::vector<Entry> frames;  // by presentation time
    int64_t end_pts = 0;
    int current = -1;
    int expected = 0;       // the index the next decoded frame should have
    bool draining = false;  // the end of the file was sent to the codec
    std::string codec_name;

    ~State() {
        close_demuxer();
        avcodec_free_context(&codec);
        av_packet_free(&packet);
        av_frame_free(&decoded);
        av_frame_free(&picture);
        sws_freeContext(scaler);
    }

    void close_demuxer() {
        avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    // Opens the AVI demuxer on the bytes from their start.
    bool open_demuxer(std::string& error) {
        close_demuxer();
        input.position = 0;
        auto* buffer = static_cast<uint8_t*>(av_malloc(kInputBufferSize));
        if (!buffer) return (error = "out of memory", false);
        io = avio_alloc_context(buffer, kInputBufferSize, 0, &input, read_memory, nullptr, seek_memory);
        if (!io) {
            av_free(buffer);
            return (error = "out of memory", false);
        }
        format = avformat_alloc_context();
        if (!format) return (error = "out of memory", false);
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        // avformat_open_input frees the context when it fails.
        if (const int status = avformat_open_input(&format, nullptr, av_find_input_format("avi"), nullptr);
            status < 0)
            return (error = "not an AVI file (" + describe(status) + ")", false);
        if (const int status = avformat_find_stream_info(format, nullptr); status < 0)
            return (error = "unreadable AVI streams (" + describe(status) + ")", false);
        return true;
    }

    // The next packet of the video stream; false at the end or on an error.
    bool read_video_packet() {
        for (;;) {
            av_packet_unref(packet);
            if (av_read_frame(format, packet) < 0) return false;
            if (packet->stream_index == stream && packet->size > 0) return true;
        }
    }

    int key_frame_before(int index) const {
        for (int i = index; i > 0; --i)
            if (frames[size_t(i)].key) return i;
        return 0;
    }

    int index_of(int64_t pts) const {
        const auto it = std::upper_bound(frames.begin(), frames.end(), pts,
                                         [](int64_t p, const Entry& e) { return p < e.pts; });
        return it == frames.begin() ? 0 : int(it - frames.begin()) - 1;
    }

    // Moves the demuxer to the key frame `index` (or to the start of the file
    // when the demuxer cannot seek) and forgets what the codec holds.
    void seek_to(int index) {
        avcodec_flush_buffers(codec);
        draining = false;
        if (av_seek_frame(format, stream, frames[size_t(index)].pts, AVSEEK_FLAG_BACKWARD) >= 0) {
            expected = index;
            return;
        }
        std::string ignored;
        expected = 0;
        if (!open_demuxer(ignored)) draining = true;  // nothing more can be read
    }

    // Decodes forward until the frame `index` (or the first one after it)
    // is the current picture. True when the picture changed.
    bool decode_until(int index) {
        const int64_t wanted = frames[size_t(index)].pts;
        bool changed = false;
        // Each pass takes a frame or reads a packet, and the file has a
        // bounded number of packets; the limit only guards against a codec
        // that never ends.
        for (size_t guard = 4 * frames.size() + 64; guard > 0; --guard) {
            const int status = avcodec_receive_frame(codec, decoded);
            if (status == 0) {
                int64_t pts = decoded->best_effort_timestamp;
                if (pts == AV_NOPTS_VALUE) pts = frames[size_t(std::min(expected, int(frames.size()) - 1))].pts;
                av_frame_unref(picture);
                av_frame_move_ref(picture, decoded);
                current = index_of(pts);
                expected = current + 1;
                changed = true;
                if (pts >= wanted) break;
            } else if (status == AVERROR(EAGAIN)) {
                if (draining) break;
                if (read_video_packet()) {
                    avcodec_send_packet(codec, packet);  // damaged packets are skipped
                } else {
                    avcodec_send_packet(codec, nullptr);
                    draining = true;
                }
            } else {
                break;  // the end of the stream, or a codec that gave up
            }
        }
        return changed;
    }
};

// ---- [SECTION] Opening and indexing --------------------------------------------

VideoDecoder::VideoDecoder() = default;
VideoDecoder::~VideoDecoder() = default;

void VideoDecoder::close() { state_.reset(); }
bool VideoDecoder::is_open() const { return state_ != nullptr; }

bool VideoDecoder::open(const uint8_t* data, size_t size) {
    close();
    error_.clear();
    quiet_ffmpeg();
    auto state = std::make_unique<State>();
    state->input = {data, size, 0};
    state->packet = av_packet_alloc();
    state->decoded = av_frame_alloc();
    state->picture = av_frame_alloc();
    if (!state->packet || !state->decoded || !state->picture) return (error_ = "out of memory", false);
    if (!data || size == 0) return (error_ = "no data", false);
    if (!state->open_demuxer(error_)) return false;

    const AVCodec* codec = nullptr;
    state->stream = av_find_best_stream(state->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (state->stream < 0 || !codec) return (error_ = "no video stream that can be decoded", false);
    AVStream* stream = state->format->streams[state->stream];
    const AVCodecParameters* parameters = stream->codecpar;
    if (parameters->width < 1 || parameters->height < 1 || parameters->width > kMaxDimension ||
        parameters->height > kMaxDimension)
        return (error_ = "picture size " + std::to_string(parameters->width) + "x" +
                         std::to_string(parameters->height) + " is outside 1.." + std::to_string(kMaxDimension),
                false);
    state->time_base = stream->time_base;
    if (state->time_base.num <= 0 || state->time_base.den <= 0) return (error_ = "no time base", false);
    state->codec_name = codec->name;

    // The index: every non-empty video packet, by presentation time. An
    // empty packet repeats the picture before it, which the lookup by time
    // does anyway.
    int64_t next = 0, last_duration = 1;
    while (state->read_video_packet()) {
        if (state->frames.size() >= size_t(kMaxFrames))
            return (error_ = "more than " + std::to_string(kMaxFrames) + " frames", false);
        const AVPacket& packet = *state->packet;
        const int64_t pts = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts != AV_NOPTS_VALUE ? packet.dts : next;
        state->frames.push_back({pts, (packet.flags & AV_PKT_FLAG_KEY) != 0});
        last_duration = packet.duration > 0 ? packet.duration : 1;
        next = pts + last_duration;
    }
    if (state->frames.empty()) return (error_ = "the video stream has no frames", false);
    auto& frames = state->frames;
    std::stable_sort(frames.begin(), frames.end(), [](const State::Entry& a, const State::Entry& b) { return a.pts < b.pts; });
    frames.erase(std::unique(frames.begin(), frames.end(),
                             [](const State::Entry& a, const State::Entry& b) { return a.pts == b.pts; }),
                 frames.end());
    frames.front().key = true;  // decoding starts there whatever the flags say
    state->end_pts = frames.back().pts + last_duration;

    state->codec = avcodec_alloc_context3(codec);
    if (!state->codec) return (error_ = "out of memory", false);
    if (avcodec_parameters_to_context(state->codec, parameters) < 0) return (error_ = "bad codec parameters", false);
    state->codec->thread_count = 1;
    state->codec->max_pixels = int64_t(kMaxDimension) * kMaxDimension;
    if (const int status = avcodec_open2(state->codec, codec, nullptr); status < 0)
        return (error_ = "the " + state->codec_name + " decoder cannot open (" + describe(status) + ")", false);

    state->seek_to(0);
    state->decode_until(0);
    if (!state->picture->data[0]) return (error_ = "the first frame cannot be decoded", false);
    state_ = std::move(state);
    return true;
}

int VideoDecoder::width() const { return state_ ? state_->codec->width : 0; }
int VideoDecoder::height() const { return state_ ? state_->codec->height : 0; }
int VideoDecoder::frame_count() const { return state_ ? int(state_->frames.size()) : 0; }

double VideoDecoder::duration() const {
    if (!state_) return 0.0;
    return double(state_->end_pts - state_->frames.front().pts) * av_q2d(state_->time_base);
}

double VideoDecoder::frames_per_second() const {
    const double seconds = duration();
    return seconds > 0.0 ? frame_count() / seconds : 0.0;
}

const char* VideoDecoder::codec_name() const { return state_ ? state_->codec_name.c_str() : ""; }

// ---- [SECTION] Frames at times ---------------------------------------------------

int VideoDecoder::frame_at(double seconds) const {
    if (!state_) return -1;
    const auto& frames = state_->frames;
    if (!(seconds > 0.0)) return 0;  // also NaN
    // A small allowance so that a time computed as exactly a frame's start
    // does not fall into the frame before through rounding.
    const double offset = seconds / av_q2d(state_->time_base) + 1e-6;
    if (offset >= double(frames.back().pts - frames.front().pts)) return int(frames.size()) - 1;
    return state_->index_of(frames.front().pts + int64_t(std::floor(offset)));
}

bool VideoDecoder::show_time(double seconds) {
    if (!state_) return false;
    State& s = *state_;
    const int index = frame_at(seconds);
    if (index == s.current) return false;
    const int key = s.key_frame_before(index);
    // Forward from the current picture when no key frame lies between:
    // the frames in between must be decoded anyway.
    const bool forward = s.current >= 0 && s.current < index && key <= s.current && !s.draining;
    if (!forward) s.seek_to(key);
    return s.decode_until(index);
}

int VideoDecoder::current_frame() const { return state_ ? state_->current : -1; }

// ---- [SECTION] RGB pictures --------------------------------------------------------

bool VideoDecoder::read_rgb(uint8_t* destination, int width, int height) {
    if (!state_ || !destination || width < 1 || height < 1) return false;
    State& s = *state_;
    const AVFrame& picture = *s.picture;
    if (!picture.data[0] || picture.width < 1 || picture.height < 1 || picture.format < 0) return false;
    const auto source_format = AVPixelFormat(picture.format);
    if (!sws_isSupportedInput(source_format)) return false;
    s.scaler = sws_getCachedContext(s.scaler, picture.width, picture.height, source_format, width, height,
                                    AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!s.scaler) return false;
    const size_t row = size_t(width) * 3;
    s.converted.resize(row * size_t(height));
    uint8_t* planes[4] = {s.converted.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(row), 0, 0, 0};
    if (sws_scale(s.scaler, picture.data, picture.linesize, 0, picture.height, planes, strides) != height)
        return false;
    for (int y = 0; y < height; ++y)
        std::memcpy(destination + size_t(height - 1 - y) * row, s.converted.data() + size_t(y) * row, row);
    return true;
}

}  // namespace vistrada::platform
