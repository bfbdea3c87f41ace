/*
 * Encodes a run of RGB pictures as MPEG-4 video in an AVI file built in memory. encode_avi()
 * checks the settings, opens muxer and codec and writes the header; each picture from the source
 * is then converted to YUV and passed to Encoding::encode(), which hands the packets to the muxer.
 * The muxer's bytes reach MemoryOutput through the write and seek callbacks. Draining the codec,
 * writing the trailer and flushing the buffer must follow in that order. A failure sets the error
 * text and returns an empty vector.
 */
#include "platform/avi_encoder.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace vistrada::platform {

namespace {

// The file being written: a seekable block of memory, so that the muxer can
// go back and complete the headers and the index at the end.
struct MemoryOutput {
    std::vector<uint8_t> bytes;
    // Where the next write goes. A seek may put it past the end; the next write then fills the gap
    // with zeros.
    size_t position = 0;
};

int write_memory(void* opaque, uint8_t* data, int size) {
    auto& out = *static_cast<MemoryOutput*>(opaque);
    if (size <= 0) return 0;
    // Grows only when the write passes the end: 10 bytes at position 95 of 100 make 105, while 10
    // bytes at position 20 overwrite in place.
    if (out.position + size_t(size) > out.bytes.size()) out.bytes.resize(out.position + size_t(size));
    std::copy(data, data + size, out.bytes.begin() + long(out.position));
    out.position += size_t(size);
    return size;
}

int64_t seek_memory(void* opaque, int64_t offset, int whence) {
    auto& out = *static_cast<MemoryOutput*>(opaque);
    // AVSEEK_FORCE is a flag added to whence and would spoil the comparisons. AVSEEK_SIZE asks for
    // the size and leaves the position alone.
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return int64_t(out.bytes.size());
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(out.position)
                       : whence == SEEK_END ? int64_t(out.bytes.size()) : -1;
    // A base of -1 marks an unknown whence. With base 100 an offset of -100 is accepted and -101
    // refused; the upper limit keeps the sum far from overflow.
    if (base < 0 || offset < -base || offset > (int64_t(1) << 40)) return AVERROR(EINVAL);
    out.position = size_t(base + offset);
    return int64_t(out.position);
}

constexpr int kOutputBufferSize = 32 * 1024;

// Everything one encoding holds, released in the right order.
struct Encoding {
    // The I/O context holds a pointer to this member, so an Encoding must not move while io
    // exists.
    MemoryOutput file;
    AVIOContext* io = nullptr;
    AVFormatContext* output = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    AVStream* stream = nullptr;

    // Also runs after an early return, when some pointers are still null; the FFmpeg calls accept
    // that, but io is dereferenced and needs the check. The buffer is freed through io because
    // FFmpeg may have replaced the one first passed in. The stream belongs to output and goes with
    // it.
    ~Encoding() {
        avformat_free_context(output);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        avcodec_free_context(&codec);
        av_frame_free(&frame);
        av_packet_free(&packet);
        sws_freeContext(scaler);
    }

    // Sends a picture (or the end, with null) and writes what the codec
    // gives back.
    bool encode(AVFrame* picture) {
        if (avcodec_send_frame(codec, picture) < 0) return false;
        for (;;) {
            const int status = avcodec_receive_packet(codec, packet);
            // Neither status is an error: the first means the codec wants another picture, the
            // second that it is drained after the null one.
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return true;
            if (status < 0) return false;
            // Writing the header may change the stream's time base, so timestamps are converted
            // from the codec's.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(output, packet) < 0) return false;
        }
    }
};

}  // namespace

std::vector<uint8_t> encode_avi(const AviEncoderSettings& settings, const PictureSource& source, std::string& error) {
    const AviEncoderSettings& s = settings;
    // YUV 4:2:0 stores colour at half the width and height, hence the even sizes.
    if (s.width < 2 || s.height < 2 || s.width % 2 || s.height % 2 || s.width > 4096 || s.height > 4096)
        return (error = "the picture size must be even, from 2x2 to 4096x4096", std::vector<uint8_t>{});
    if (s.frames_per_second < 1 || s.frame_count < 1 || s.keyframe_interval < 1)
        return (error = "frame rate, frame count and key frame interval must be positive", std::vector<uint8_t>{});
    av_log_set_level(AV_LOG_QUIET);

    Encoding e;
    if (avformat_alloc_output_context2(&e.output, nullptr, "avi", nullptr) < 0 || !e.output)
        return (error = "no AVI muxer", std::vector<uint8_t>{});
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec) return (error = "no MPEG-4 encoder", std::vector<uint8_t>{});
    e.stream = avformat_new_stream(e.output, nullptr);
    e.codec = avcodec_alloc_context3(codec);
    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    if (!e.stream || !e.codec || !e.frame || !e.packet) return (error = "out of memory", std::vector<uint8_t>{});

    AVCodecContext& c = *e.codec;
    c.width = s.width;
    c.height = s.height;
    c.time_base = {1, s.frames_per_second};
    c.framerate = {s.frames_per_second, 1};
    c.pix_fmt = AV_PIX_FMT_YUV420P;
    c.gop_size = s.keyframe_interval;
    c.max_b_frames = 0;
    c.thread_count = 1;
    c.flags |= AV_CODEC_FLAG_QSCALE;
    // With the QSCALE flag the quantizer is fixed, given in lambda units; 0 becomes 1 and 50
    // becomes 31. Like the other settings, it has to be in place before avcodec_open2().
    c.global_quality = FF_QP2LAMBDA * std::max(1, std::min(31, s.quantizer));
    if (e.output->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(e.codec, codec, nullptr) < 0) return (error = "the MPEG-4 encoder cannot open", std::vector<uint8_t>{});
    // Copied after opening, when the codec has filled in its extra data for the header.
    if (avcodec_parameters_from_context(e.stream->codecpar, e.codec) < 0)
        return (error = "bad codec parameters", std::vector<uint8_t>{});
    e.stream->time_base = c.time_base;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kOutputBufferSize));
    if (buffer) e.io = avio_alloc_context(buffer, kOutputBufferSize, 1, &e.file, nullptr, write_memory, seek_memory);
    if (!e.io) {
        // Without a context the buffer still belongs to this function; once io exists, the
        // destructor frees it.
        av_free(buffer);
        return (error = "out of memory", std::vector<uint8_t>{});
    }
    e.io->seekable = AVIO_SEEKABLE_NORMAL;
    e.output->pb = e.io;
    e.output->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_write_header(e.output, nullptr) < 0) return (error = "cannot write the AVI header", std::vector<uint8_t>{});

    e.frame->format = c.pix_fmt;
    e.frame->width = s.width;
    e.frame->height = s.height;
    if (av_frame_get_buffer(e.frame, 0) < 0) return (error = "out of memory", std::vector<uint8_t>{});
    e.scaler = sws_getContext(s.width, s.height, AV_PIX_FMT_RGB24, s.width, s.height, c.pix_fmt, SWS_BILINEAR,
                              nullptr, nullptr, nullptr);
    if (!e.scaler) return (error = "no RGB to YUV conversion", std::vector<uint8_t>{});

    // Rows are packed without padding. The source gets the same buffer each time, still holding
    // the previous picture.
    std::vector<uint8_t> rgb(size_t(s.width) * size_t(s.height) * 3);
    for (int i = 0; i < s.frame_count; ++i) {
        source(i, rgb.data());
        // The codec may still refer to the last picture's planes; this gives the frame its own
        // copy before the scaler overwrites them.
        if (av_frame_make_writable(e.frame) < 0) return (error = "out of memory", std::vector<uint8_t>{});
        const uint8_t* planes[4] = {rgb.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {s.width * 3, 0, 0, 0};
        sws_scale(e.scaler, planes, strides, 0, s.height, e.frame->data, e.frame->linesize);
        // Counted in units of the codec's time base: frame 50 at 25 frames per second is shown at
        // 2 seconds.
        e.frame->pts = i;
        if (!e.encode(e.frame)) return (error = "encoding frame " + std::to_string(i) + " failed", std::vector<uint8_t>{});
    }
    if (!e.encode(nullptr)) return (error = "encoding failed at the end", std::vector<uint8_t>{});
    if (av_write_trailer(e.output) < 0) return (error = "cannot write the AVI index", std::vector<uint8_t>{});

    // The last bytes may still sit in the I/O buffer and must reach file.bytes before the vector
    // is moved out.
    avio_flush(e.io);
    return std::move(e.file.bytes);
}

}  // namespace vistrada::platform
