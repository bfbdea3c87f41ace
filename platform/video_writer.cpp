// Index
// - Helpers: error texts, FFmpeg's log on the debug channel
// - The music: an MP3 read from memory, decoded, converted for the encoder
// - The video encoder: libx264, another H.264 encoder or mpeg4
// - VideoWriter
#include "platform/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/debug_output.h"

namespace vistrada::platform {

//-----------------------------------------------------------------------------
// Helpers: error texts, FFmpeg's log on the debug channel
//-----------------------------------------------------------------------------

namespace {

std::string av_error_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// FFmpeg and its encoders talk on stderr by default (libx264's statistics,
// warnings about odd input): that belongs on the debug channel, where it does
// not tear the progress bar.
void log_to_debug_channel(void* object, int level, const char* format, va_list arguments) {
    // FFmpeg's levels grow with verbosity, so errors, warnings and info pass while verbose, debug
    // and trace output stops here.
    if (level > AV_LOG_INFO) return;
    // FFmpeg notes here whether the next piece starts a new line and so needs its prefix. It is
    // kept per thread because codec threads may log at the same time.
    thread_local int print_prefix = 1;
    char line[1024];
    av_log_format_line2(object, level, format, arguments, line, sizeof(line), &print_prefix);
    debug_output(std::string("FFmpeg: ") + line);
}

// The callback is global to the process, so it is set once however many writers are opened, from
// whichever thread comes first.
void route_ffmpeg_log() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(log_to_debug_channel); });
}

// FFmpeg's free functions take the address of a pointer and null it. The deleters give them their
// own by-value copy.
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct CodecDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;

//-----------------------------------------------------------------------------
// The music: an MP3 read from memory, decoded, converted for the encoder
//-----------------------------------------------------------------------------

// Decodes an MP3 held in memory into the AAC encoder's sample format, rate
// and channels, a FIFO full at a time. FFmpeg's MP3 reader honours the
// encoder delay and padding the LAME tag gives, so the samples that come out
// are the ones that went into the MP3 encoder.
class MusicDecoder {
public:
    // Also runs after an `open` that stopped halfway, when several members are still null. The
    // demuxer is closed before the I/O context it reads through. The buffer is freed through `io_`
    // because FFmpeg may have replaced the one allocated in `open`.
    ~MusicDecoder() {
        av_audio_fifo_free(fifo_);
        swr_free(&resampler_);
        avformat_close_input(&input_);
        if (io_) av_freep(&io_->buffer);
        avio_context_free(&io_);
    }

    // Sets up the chain from bytes through demuxer to decoder; `set_output` adds the resampler and
    // the FIFO. The bytes are viewed, not copied, so the caller must keep them alive as long as
    // `fill` may run.
    bool open(std::span<const uint8_t> bytes, std::string& error) {
        bytes_ = bytes;
        constexpr int kBufferSize = 32768;
        auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
        if (!buffer) return fail(error, "out of memory");
        // From here on `io_` owns the buffer. `this` is handed over as the callbacks' context, so
        // the object must stay at its address.
        io_ = avio_alloc_context(buffer, kBufferSize, 0, this, &MusicDecoder::read, nullptr, &MusicDecoder::seek);
        if (!io_) {
            av_free(buffer);
            return fail(error, "out of memory");
        }
        input_ = avformat_alloc_context();
        if (!input_) return fail(error, "out of memory");
        // The context is allocated by hand so that `pb` can be set before opening. The custom I/O
        // flag keeps avformat_close_input from closing `io_`, which the destructor frees itself.
        input_->pb = io_;
        input_->flags |= AVFMT_FLAG_CUSTOM_IO;
        // The player plays MP3 only; the video carries what it would play.
        const AVInputFormat* mp3 = av_find_input_format("mp3");
        if (int status = avformat_open_input(&input_, nullptr, mp3, nullptr); status < 0) {
            input_ = nullptr;  // freed by avformat_open_input
            return fail(error, "no MP3 sound found in it (" + av_error_text(status) + ")");
        }
        if (int status = avformat_find_stream_info(input_, nullptr); status < 0)
            return fail(error, "cannot read the MP3 stream (" + av_error_text(status) + ")");
        const AVCodec* codec = nullptr;
        stream_ = av_find_best_stream(input_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (stream_ < 0 || !codec) return fail(error, "no MP3 audio in the file");
        decoder_.reset(avcodec_alloc_context3(codec));
        if (!decoder_) return fail(error, "out of memory");
        if (avcodec_parameters_to_context(decoder_.get(), input_->streams[stream_]->codecpar) < 0 ||
            avcodec_open2(decoder_.get(), codec, nullptr) < 0)
            return fail(error, "cannot open FFmpeg's MP3 decoder");
        packet_.reset(av_packet_alloc());
        decoded_.reset(av_frame_alloc());
        if (!packet_ || !decoded_) return fail(error, "out of memory");
        sample_rate_ = decoder_->sample_rate;
        // The encoder is given mono or stereo: a count of 0 becomes 1, and 6 becomes 2, with the
        // resampler mixing down.
        channels_ = std::clamp(decoder_->ch_layout.nb_channels, 1, 2);
        if (sample_rate_ <= 0) return fail(error, "the MP3 names no sample rate");
        return true;
    }

    int sample_rate() const { return sample_rate_; }
    int channels() const { return channels_; }

    // Sets what the samples are converted to; called once, before `fill`.
    bool set_output(const AVChannelLayout& layout, AVSampleFormat format, int rate, std::string& error) {
        // The resampler is allocated but not configured here: the first swr_convert_frame call in
        // `convert` sets it up from the frames it gets. The 4096 samples are a starting size, as
        // the FIFO grows when written to.
        av_channel_layout_copy(&out_layout_, &layout);
        out_format_ = format;
        out_rate_ = rate;
        fifo_ = av_audio_fifo_alloc(format, layout.nb_channels, 4096);
        resampler_ = swr_alloc();
        if (!fifo_ || !resampler_) return fail(error, "out of memory");
        return true;
    }

    // Decodes until the FIFO holds `samples` or the music ends. False only
    // for hard failures; a damaged frame is skipped as a player would.
    bool fill(int samples, std::string& error) {
        // Each pass first asks the decoder for a frame and feeds it a packet only when it reports
        // EAGAIN. On a fresh decoder the first pass therefore reads and sends a packet, and a
        // later pass receives the samples. When the music ends this still returns true with fewer
        // samples than asked, so callers must look at the FIFO's size.
        while (av_audio_fifo_size(fifo_) < samples && !ended_) {
            const int got = avcodec_receive_frame(decoder_.get(), decoded_.get());
            if (got == 0) {
                const bool ok = convert(decoded_.get(), error);
                av_frame_unref(decoded_.get());
                if (!ok) return false;
                continue;
            }
            if (got == AVERROR_EOF) {
                // The resampler's remainder goes into the FIFO before `ended_` is set, because
                // `encode_audio` takes `ended_` to mean that the FIFO will not grow again.
                if (!drain_resampler(error)) return false;
                ended_ = true;
                break;
            }
            if (got != AVERROR(EAGAIN)) return fail(error, "cannot decode the MP3 (" + av_error_text(got) + ")");
            if (demuxed_all_) {
                // A drained decoder that still asks for input has nothing more.
                if (!drain_resampler(error)) return false;
                ended_ = true;
                break;
            }
            // Any read failure counts as the end of the music. The null packet switches the
            // decoder to draining, so it hands out the frames it still holds and then reports
            // AVERROR_EOF.
            if (av_read_frame(input_, packet_.get()) < 0) {
                demuxed_all_ = true;
                avcodec_send_packet(decoder_.get(), nullptr);
                continue;
            }
            // A packet the decoder refuses (damaged data) is dropped.
            if (packet_->stream_index == stream_) avcodec_send_packet(decoder_.get(), packet_.get());
            // The packet is reused, so its data must be released after each read, including
            // packets of other streams.
            av_packet_unref(packet_.get());
        }
        return true;
    }

    AVAudioFifo* fifo() { return fifo_; }
    // True once nothing more will enter the FIFO. Samples may still be queued in it, so this alone
    // does not mean that the music is used up.
    bool ended() const { return ended_; }

private:
    // Returns false so that a caller can set the error and leave in one statement.
    static bool fail(std::string& error, const std::string& text) {
        error = text;
        return false;
    }

    // FFmpeg's read callback. `seek` may have left the position past the end, where a plain
    // subtraction would wrap around to a huge count, hence the comparison first. The end is
    // reported as AVERROR_EOF, not as 0 bytes.
    static int read(void* opaque, uint8_t* buffer, int size) {
        auto* self = static_cast<MusicDecoder*>(opaque);
        const size_t left = self->position_ < self->bytes_.size() ? self->bytes_.size() - self->position_ : 0;
        const size_t count = std::min(left, size_t(std::max(size, 0)));
        if (count == 0) return AVERROR_EOF;
        std::memcpy(buffer, self->bytes_.data() + self->position_, count);
        self->position_ += count;
        return int(count);
    }

    // FFmpeg's seek callback, returning the new position. With 1000 bytes and the position at 200,
    // SEEK_CUR with 50 gives 250 and SEEK_END with -128 gives 872.
    static int64_t seek(void* opaque, int64_t offset, int whence) {
        auto* self = static_cast<MusicDecoder*>(opaque);
        const auto size = int64_t(self->bytes_.size());
        // A size query must leave the position alone.
        if (whence & AVSEEK_SIZE) return size;
        int64_t target = offset;
        switch (whence & ~AVSEEK_FORCE) {
            case SEEK_SET: break;
            case SEEK_CUR: target += int64_t(self->position_); break;
            case SEEK_END: target += size; break;
            default: return AVERROR(EINVAL);
        }
        // Past the end is allowed, as in a file: reads there find the end.
        if (target < 0) return AVERROR(EINVAL);
        self->position_ = size_t(target);
        return target;
    }

    bool convert(AVFrame* frame, std::string& error) {
        // Some frames give a channel count without saying which channel is which. They get the
        // default layout for that count, so 2 channels become stereo.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            const int count = frame->ch_layout.nb_channels;
            av_channel_layout_uninit(&frame->ch_layout);
            av_channel_layout_default(&frame->ch_layout, count);
        }
        // The new frame describes the wanted output but has no buffer: swr_convert_frame allocates
        // one that fits the converted samples.
        FramePtr converted(av_frame_alloc());
        if (!converted) return fail(error, "out of memory");
        av_channel_layout_copy(&converted->ch_layout, &out_layout_);
        converted->format = out_format_;
        converted->sample_rate = out_rate_;
        const int status = swr_convert_frame(resampler_, converted.get(), frame);
        // A stream whose rate or channels change midway: the frames that do
        // not match the first are left out rather than misread.
        if (status == AVERROR_INPUT_CHANGED) return true;
        if (status < 0) return fail(error, "cannot convert the music's samples (" + av_error_text(status) + ")");
        return write(converted.get(), error);
    }

    bool drain_resampler(std::string& error) {
        // The resampler stays unconfigured when no frame was ever converted, and then there is
        // nothing to flush.
        if (!swr_is_initialized(resampler_)) return true;
        FramePtr rest(av_frame_alloc());
        if (!rest) return fail(error, "out of memory");
        av_channel_layout_copy(&rest->ch_layout, &out_layout_);
        rest->format = out_format_;
        rest->sample_rate = out_rate_;
        rest->nb_samples = 4096;
        if (av_frame_get_buffer(rest.get(), 0) < 0) return fail(error, "out of memory");
        // A null input asks the resampler for the samples it held back for filtering. A result of
        // 0 or less is taken as no remainder.
        const int count = swr_convert(resampler_, rest->data, rest->nb_samples, nullptr, 0);
        if (count <= 0) return true;
        rest->nb_samples = count;
        return write(rest.get(), error);
    }

    // The resampler may return no samples for a frame, which is fine. `data` holds one pointer per
    // channel for planar formats, the shape the FIFO expects. A short write means that the FIFO
    // could not grow.
    bool write(AVFrame* frame, std::string& error) {
        if (frame->nb_samples <= 0) return true;
        if (av_audio_fifo_write(fifo_, reinterpret_cast<void**>(frame->data), frame->nb_samples) < frame->nb_samples)
            return fail(error, "out of memory");
        return true;
    }

    // A view of the caller's bytes, which `read` copies from as FFmpeg asks for them.
    std::span<const uint8_t> bytes_;
    // The next byte to read; it may lie past the end after a seek.
    size_t position_ = 0;
    AVIOContext* io_ = nullptr;
    AVFormatContext* input_ = nullptr;
    int stream_ = -1;
    CodecPtr decoder_;
    PacketPtr packet_;
    FramePtr decoded_;
    SwrContext* resampler_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    AVChannelLayout out_layout_{};
    AVSampleFormat out_format_ = AV_SAMPLE_FMT_NONE;
    // The encoder's rate. It differs from `sample_rate_`, the MP3's own rate, when the encoder
    // does not support that one.
    int out_rate_ = 0;
    int sample_rate_ = 0;
    int channels_ = 0;
    // Set when the null packet has gone to the decoder. `fill` uses it to tell a decoder that
    // wants more data from one that is finished.
    bool demuxed_all_ = false;
    bool ended_ = false;
};

//-----------------------------------------------------------------------------
// The video encoder: libx264, another H.264 encoder or mpeg4
//-----------------------------------------------------------------------------

bool is_video_encoder(const AVCodec* codec) {
    // Accepts null, so the result of a lookup by name can be passed straight in. The type check
    // refuses audio encoders, which a lookup by name finds as well.
    return codec && codec->type == AVMEDIA_TYPE_VIDEO && av_codec_is_encoder(codec);
}

bool takes_yuv420p(const AVCodec* codec) {
    // An encoder without a format list states no restriction and is taken to accept yuv420p.
    if (!codec->pix_fmts) return true;
    for (const AVPixelFormat* format = codec->pix_fmts; *format != AV_PIX_FMT_NONE; ++format)
        if (*format == AV_PIX_FMT_YUV420P) return true;
    return false;
}

// yuv420p where the encoder takes it (every H.264 and MPEG-4 software
// encoder does), else its first format in memory.
AVPixelFormat pixel_format_for(const AVCodec* codec) {
    if (takes_yuv420p(codec)) return AV_PIX_FMT_YUV420P;
    // The list cannot be null here, since takes_yuv420p returns true for a null list.
    for (const AVPixelFormat* format = codec->pix_fmts; *format != AV_PIX_FMT_NONE; ++format) {
        const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(*format);
        // Hardware formats stand for surfaces on a device, which swscale cannot fill from RGB. If
        // no other format is left, the caller gets AV_PIX_FMT_NONE and refuses the encoder.
        if (descriptor && !(descriptor->flags & AV_PIX_FMT_FLAG_HWACCEL)) return *format;
    }
    return AV_PIX_FMT_NONE;
}

// The encoders to try, best first: libx264, then the other H.264 encoders
// that take 4:2:0 pictures from memory (not those that need a device
// set up: VA-API, NVENC, V4L2), then MPEG-4 part 2.
std::vector<const AVCodec*> default_encoders() {
    std::vector<const AVCodec*> list;
    if (const AVCodec* x264 = avcodec_find_encoder_by_name("libx264")) list.push_back(x264);
    // FFmpeg keeps its place in this pointer, which must start as null.
    void* iterator = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&iterator)) {
        // The iteration also yields decoders and audio codecs, hence the first test. Comparing
        // seven characters leaves out libx264, which is already in the list, and its variants such
        // as libx264rgb.
        if (is_video_encoder(codec) && codec->id == AV_CODEC_ID_H264 && std::strncmp(codec->name, "libx264", 7) != 0 &&
            !(codec->capabilities & AV_CODEC_CAP_HARDWARE) && takes_yuv420p(codec))
            list.push_back(codec);
    }
    if (const AVCodec* mpeg4 = avcodec_find_encoder_by_name("mpeg4")) list.push_back(mpeg4);
    return list;
}

// An encoder context set up for the settings and opened; null (with a
// reason) when the encoder refuses.
CodecPtr open_video_encoder(const AVCodec* codec, const VideoSettings& settings, bool global_header,
                            std::string& error) {
    CodecPtr context(avcodec_alloc_context3(codec));
    if (!context) {
        error = "out of memory";
        return nullptr;
    }
    context->width = settings.width;
    context->height = settings.height;
    // One tick is one frame, so a picture's pts is simply its number: at 25 fps, frame 50 has pts
    // 50 and is shown at 2 seconds.
    context->time_base = AVRational{1, settings.fps};
    context->framerate = AVRational{settings.fps, 1};
    context->pix_fmt = pixel_format_for(codec);
    if (context->pix_fmt == AV_PIX_FMT_NONE) {
        error = std::string(codec->name) + " takes no picture format in memory";
        return nullptr;
    }
    // YUV frames are converted with BT.709 into video range and say so, so
    // that players turn them back into the same colours.
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(context->pix_fmt);
    if (format && !(format->flags & AV_PIX_FMT_FLAG_RGB)) {
        context->colorspace = AVCOL_SPC_BT709;
        context->color_primaries = AVCOL_PRI_BT709;
        context->color_trc = AVCOL_TRC_BT709;
        context->color_range = AVCOL_RANGE_MPEG;
    }
    // Zero lets the codec choose its number of threads.
    context->thread_count = 0;
    // Containers with this need keep the codec's headers in the file header instead of in the
    // packets. The flag has effect only if it is set before avcodec_open2.
    if (global_header) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    AVDictionary* options = nullptr;
    // Only libx264 is given `settings.crf`; the other encoders use the fixed choices below.
    const bool x264 = std::strcmp(codec->name, "libx264") == 0;
    if (x264) {
        av_dict_set_int(&options, "crf", settings.crf, 0);
        av_dict_set(&options, "preset", "medium", 0);
    } else {
        // A key frame every two seconds keeps seeking quick.
        context->gop_size = 2 * settings.fps;
        // The MPEG-4 encoder gets a constant quantiser of 3, which FFmpeg wants in lambda units:
        // 118 * 3 = 354. The others get a bit rate from the picture size: 1920x1080 at 30 fps is
        // 62,208,000 pixels a second, and a fifth of that is 12,441,600 bits a second.
        if (codec->id == AV_CODEC_ID_MPEG4) {
            context->flags |= AV_CODEC_FLAG_QSCALE;
            context->global_quality = FF_QP2LAMBDA * 3;
        } else {
            // Encoders without a quality scale: about 0.2 bits per pixel.
            context->bit_rate = int64_t(settings.width) * settings.height * settings.fps / 5;
        }
    }
    // FFmpeg takes the options it knows out of the dictionary and leaves the rest in it, so it is
    // freed whether or not the encoder opened.
    const int status = avcodec_open2(context.get(), codec, &options);
    av_dict_free(&options);
    if (status < 0) {
        error = std::string(codec->name) + " does not open (" + av_error_text(status) + ")";
        return nullptr;
    }
    return context;
}

}  // namespace

// The names are in the order in which `open` tries them. Being listed does not mean that an
// encoder will open with given settings.
std::vector<std::string> available_video_encoders() {
    std::vector<std::string> names;
    for (const AVCodec* codec : default_encoders()) names.push_back(codec->name);
    return names;
}

//-----------------------------------------------------------------------------
// VideoWriter
//-----------------------------------------------------------------------------

struct VideoWriter::State {
    // Closes the output before removing the file. An unfinished file is deleted, because without
    // its trailer it may not play. `created` protects a file that was already at the path when
    // `open` failed before reaching it.
    ~State() {
        sws_freeContext(scaler);
        if (output) {
            // Formats flagged AVFMT_NOFILE do their own I/O, so `pb` is closed only for the
            // others. After `finish` it is already null and avio_closep does nothing.
            if (output->pb && !(output->oformat->flags & AVFMT_NOFILE)) avio_closep(&output->pb);
            avformat_free_context(output);
        }
        if (!finished && created) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    }

    bool fail(std::string& error, const std::string& text) {
        error = text;
        return false;
    }

    // Sends a frame (null: drain) and writes every packet that comes out.
    bool encode(AVCodecContext* context, AVStream* stream, AVFrame* frame, std::string& error) {
        // Serves both the video and the audio stream. AVERROR_EOF means that the encoder was
        // already drained, which is no failure.
        int status = avcodec_send_frame(context, frame);
        if (status < 0 && status != AVERROR_EOF)
            return fail(error, std::string(context->codec->name) + " failed (" + av_error_text(status) + ")");
        // A frame may yield no packet or several, since encoders hold frames back to reorder them.
        // EAGAIN means that the encoder wants another frame, AVERROR_EOF that draining is
        // complete.
        for (;;) {
            status = avcodec_receive_packet(context, packet.get());
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return true;
            if (status < 0)
                return fail(error, std::string(context->codec->name) + " failed (" + av_error_text(status) + ")");
            // The muxer may have replaced the stream's time base when it wrote the header. With an
            // encoder base of 1/25 and a stream base of 1/12800, pts 3 becomes 1536.
            av_packet_rescale_ts(packet.get(), context->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The muxer takes over the packet's data and leaves the packet blank for the next
            // pass. It queues packets as needed to write the two streams in time order.
            status = av_interleaved_write_frame(output, packet.get());
            if (status < 0) return fail(error, "cannot write '" + path + "': " + av_error_text(status));
        }
    }

    // Encodes the music up to sample `limit`. Before the end only whole
    // encoder frames go out; `last` lets a short final frame go too.
    bool encode_audio(int64_t limit, bool last, std::string& error) {
        // With 25 fps and 44100 Hz the limit after one video frame is 1764 samples. One AAC frame
        // of 1024 goes out, the next would have 740 and waits. After the second video frame the
        // limit is 3528, so two more whole frames go out and 456 samples wait.
        if (!music || audio_closed) return true;
        // A frame size of 0 means that the encoder accepts any number of samples; 1024 is then
        // used as the chunk.
        const int frame_size = audio->frame_size > 0 ? audio->frame_size : 1024;
        while (audio_samples < limit) {
            const int wanted = int(std::min<int64_t>(frame_size, limit - audio_samples));
            if (!music->fill(wanted, error)) return false;
            // `fill` may queue more than was asked for, as it adds whole decoded frames, or less
            // when the music has ended.
            const int queued = av_audio_fifo_size(music->fifo());
            const int available = std::min(wanted, queued);
            if (available == 0) break;  // the music has ended
            // A short frame is final when the video is ending, or when the music has ended and
            // this frame empties the FIFO. If 1000 samples are left but the limit allows 740, the
            // frame is not final and waits for a higher limit.
            const bool final_frame = last || (music->ended() && queued == available);
            if (available < frame_size && !final_frame) break;  // wait for more
            FramePtr frame(av_frame_alloc());
            if (!frame) return fail(error, "out of memory");
            frame->nb_samples = available;
            frame->format = audio->sample_fmt;
            frame->sample_rate = audio->sample_rate;
            av_channel_layout_copy(&frame->ch_layout, &audio->ch_layout);
            if (av_frame_get_buffer(frame.get(), 0) < 0) return fail(error, "out of memory");
            // Reading removes the samples from the FIFO, so it must come after the test that may
            // leave them waiting for the next call.
            av_audio_fifo_read(music->fifo(), reinterpret_cast<void**>(frame->data), available);
            // The audio time base is one sample, so the pts is the number of samples sent before
            // this frame.
            frame->pts = audio_samples;
            audio_samples += available;
            if (!encode(audio.get(), audio_stream, frame.get(), error)) return false;
            if (available < frame_size) {
                audio_closed = true;  // nothing may follow a short frame
                break;
            }
        }
        return true;
    }

    // The sample at the end of the frames written so far.
    int64_t audio_limit() const { return audio ? frames * audio->sample_rate / settings.fps : 0; }

    // Used in error messages and to remove an unfinished file.
    std::string path;
    VideoSettings settings;
    // Owned here and freed in the destructor. It owns the two streams pointed to below.
    AVFormatContext* output = nullptr;
    CodecPtr video;
    CodecPtr audio;
    AVStream* video_stream = nullptr;
    AVStream* audio_stream = nullptr;
    SwsContext* scaler = nullptr;
    // One picture, reused for every video frame.
    FramePtr picture;
    PacketPtr packet;
    std::unique_ptr<MusicDecoder> music;
    // Says why another encoder replaced libx264; empty when libx264 is used or the caller named an
    // encoder.
    std::string encoder_note;
    // Frames given to the video encoder, and so the pts of the next one. The sound's limit is
    // computed from this total, so rounding does not add up: at 24 fps and 44100 Hz, one frame
    // gives 1837 samples and two give 3675.
    int64_t frames = 0;
    // Samples given to the audio encoder, and so the pts of the next audio frame.
    int64_t audio_samples = 0;
    // Set after a short frame, which must be the last; `encode_audio` then does nothing.
    bool audio_closed = false;
    // Set once the file at `path` has been opened for writing, from when on it is this writer's to
    // remove.
    bool created = false;
    // Set as the last step of `finish`. Until then the destructor removes the file.
    bool finished = false;
};

VideoWriter::VideoWriter() = default;
// Destroying a writer before `finish` has succeeded removes the file it created.
VideoWriter::~VideoWriter() = default;

// Checks the settings, then sets up container, video encoder, sound and picture conversion, and
// creates the file near the end, so that a refusal before that leaves an existing file untouched.
// The music's bytes are read while frames are added, so they must stay alive until `finish`
// returns.
bool VideoWriter::open(const std::string& path, const VideoSettings& settings, std::span<const uint8_t> music,
                       std::string& error) {
    route_ffmpeg_log();
    // Replacing the state drops a previous video, and its file too if it was never finished.
    state_ = std::make_unique<State>();
    State& s = *state_;
    s.path = path;
    s.settings = settings;
    if (settings.width < 2 || settings.height < 2 || settings.width % 2 || settings.height % 2 ||
        settings.width > 16384 || settings.height > 16384)
        return s.fail(error, "the video size must be even (4:2:0 chroma) and at most 16384; " +
                                 std::to_string(settings.width) + "x" + std::to_string(settings.height) +
                                 " is not");
    if (settings.fps < 1 || settings.fps > 1000) return s.fail(error, "frames per second must be 1 to 1000");
    if (settings.crf < 0 || settings.crf > 51) return s.fail(error, "the CRF must be 0 to 51");

    if (avformat_alloc_output_context2(&s.output, nullptr, nullptr, path.c_str()) < 0 || !s.output)
        return s.fail(error, "cannot tell a video format from the name '" + path + "'; end it in .mp4, .mkv or .mov");
    // Read before any encoder is set up, because both need to know it when they open.
    const bool global_header = s.output->oformat->flags & AVFMT_GLOBALHEADER;
    auto container_takes = [&](AVCodecID id) {
        // FFmpeg answers 1 for yes, 0 for no and a negative code when it does not know. Not
        // knowing counts as yes here, and writing the header then has the last word.
        return avformat_query_codec(s.output->oformat, id, FF_COMPLIANCE_NORMAL) != 0;
    };

    // The video encoder.
    std::vector<const AVCodec*> candidates;
    // An encoder named by the caller becomes the only candidate, so if it fails to open, `open`
    // fails instead of falling back to another.
    if (!settings.encoder.empty()) {
        const AVCodec* codec = avcodec_find_encoder_by_name(settings.encoder.c_str());
        if (!is_video_encoder(codec)) {
            std::string names;
            for (const std::string& name : available_video_encoders()) names += (names.empty() ? "" : ", ") + name;
            return s.fail(error, "FFmpeg has no video encoder '" + settings.encoder + "' here; try one of: " +
                                     (names.empty() ? "(none)" : names));
        }
        if (!container_takes(codec->id))
            return s.fail(error, std::string("a ") + s.output->oformat->name + " file cannot hold " + codec->name +
                                     " video");
        candidates.push_back(codec);
    } else {
        for (const AVCodec* codec : default_encoders())
            if (container_takes(codec->id)) candidates.push_back(codec);
        if (candidates.empty())
            return s.fail(error, "this FFmpeg has no H.264 or MPEG-4 encoder for a " +
                                     std::string(s.output->oformat->name) + " file");
    }
    std::string refusals;
    // The first encoder that opens is used. The reasons of those before it are collected for the
    // error message or the note.
    for (const AVCodec* codec : candidates) {
        std::string why;
        s.video = open_video_encoder(codec, settings, global_header, why);
        if (s.video) break;
        refusals += (refusals.empty() ? "" : "; ") + why;
    }
    if (!s.video) return s.fail(error, "no video encoder opens: " + refusals);
    // The reasons in parentheses are missing when libx264 was never tried, for example because
    // this FFmpeg was built without it.
    if (settings.encoder.empty() && std::strcmp(s.video->codec->name, "libx264") != 0) {
        s.encoder_note = std::string("libx264 is not available") + (refusals.empty() ? "" : " (" + refusals + ")") +
                         "; encoding with " + s.video->codec->name + " (" + s.video->codec->long_name +
                         ") instead";
    }
    s.video_stream = avformat_new_stream(s.output, nullptr);
    // Copied from the encoder after it has opened, because opening fills in the codec headers that
    // the container needs.
    if (!s.video_stream || avcodec_parameters_from_context(s.video_stream->codecpar, s.video.get()) < 0)
        return s.fail(error, "out of memory");
    // A wish only: the muxer may choose another base in avformat_write_header, which is why
    // `encode` rescales every packet.
    s.video_stream->time_base = s.video->time_base;
    s.video_stream->avg_frame_rate = s.video->framerate;

    // The sound.
    if (!music.empty()) {
        // Held by pointer, so the address that the decoder gives to its I/O callbacks stays the
        // same.
        s.music = std::make_unique<MusicDecoder>();
        std::string why;
        if (!s.music->open(music, why)) return s.fail(error, "cannot use the music: " + why);
        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!aac) return s.fail(error, "this FFmpeg has no AAC encoder");
        if (!container_takes(AV_CODEC_ID_AAC))
            return s.fail(error, std::string("a ") + s.output->oformat->name + " file cannot hold AAC sound");
        s.audio.reset(avcodec_alloc_context3(aac));
        if (!s.audio) return s.fail(error, "out of memory");
        s.audio->sample_fmt = aac->sample_fmts ? aac->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        s.audio->sample_rate = s.music->sample_rate();
        // The list ends with 0. A rate that is not in it is replaced by 44100, and the resampler
        // converts the music to that.
        if (aac->supported_samplerates) {
            bool supported = false;
            for (const int* rate = aac->supported_samplerates; *rate; ++rate)
                supported = supported || *rate == s.audio->sample_rate;
            if (!supported) s.audio->sample_rate = 44100;
        }
        av_channel_layout_default(&s.audio->ch_layout, s.music->channels());
        // 96 kbit/s per channel, so 192 kbit/s for stereo.
        s.audio->bit_rate = 96000 * int64_t(s.music->channels());
        s.audio->time_base = AVRational{1, s.audio->sample_rate};
        if (global_header) s.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (const int status = avcodec_open2(s.audio.get(), aac, nullptr); status < 0)
            return s.fail(error, "the AAC encoder does not open (" + av_error_text(status) + ")");
        // Comes after the encoder has opened, so that the samples are converted to the layout,
        // format and rate it really uses.
        if (!s.music->set_output(s.audio->ch_layout, s.audio->sample_fmt, s.audio->sample_rate, why))
            return s.fail(error, why);
        // Decode the start now, so that music without any sound in it is
        // refused before a single frame is drawn.
        if (!s.music->fill(1, why)) return s.fail(error, "cannot use the music: " + why);
        // `fill` also succeeds when the music ends without a sample, so the FIFO has to be
        // checked. What it decoded stays queued and becomes the start of the sound.
        if (av_audio_fifo_size(s.music->fifo()) == 0)
            return s.fail(error, "cannot use the music: no sound could be decoded from it");
        s.audio_stream = avformat_new_stream(s.output, nullptr);
        if (!s.audio_stream || avcodec_parameters_from_context(s.audio_stream->codecpar, s.audio.get()) < 0)
            return s.fail(error, "out of memory");
        s.audio_stream->time_base = s.audio->time_base;
    }

    // The picture conversion: RGB to the encoder's format, BT.709 video range.
    s.picture.reset(av_frame_alloc());
    s.packet.reset(av_packet_alloc());
    if (!s.picture || !s.packet) return s.fail(error, "out of memory");
    s.picture->format = s.video->pix_fmt;
    s.picture->width = settings.width;
    s.picture->height = settings.height;
    if (av_frame_get_buffer(s.picture.get(), 0) < 0) return s.fail(error, "out of memory");
    // Input and output have the same size, so this changes the pixel format and, for 4:2:0, the
    // chroma resolution.
    s.scaler = sws_getContext(settings.width, settings.height, AV_PIX_FMT_RGB24, settings.width, settings.height,
                              s.video->pix_fmt, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr,
                              nullptr, nullptr);
    if (!s.scaler) return s.fail(error, "cannot convert RGB to the encoder's picture format");
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // The 1 marks the RGB input as full range and the 0 the output as video range, matching the
    // tags set in open_video_encoder. Brightness 0 with contrast and saturation at 1 << 16, which
    // is 1.0 in 16.16 fixed point, leaves the picture otherwise unchanged.
    sws_setColorspaceDetails(s.scaler, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);

    // The file.
    if (!(s.output->oformat->flags & AVFMT_NOFILE)) {
        // This empties a file already at the path, so `created` is set right after it succeeds.
        if (const int status = avio_open(&s.output->pb, path.c_str(), AVIO_FLAG_WRITE); status < 0)
            return s.fail(error, "cannot write '" + path + "': " + av_error_text(status));
        s.created = true;
    }
    AVDictionary* options = nullptr;
    // The index up front: the file plays while it is still downloading.
    if (std::strcmp(s.output->oformat->name, "mp4") == 0 || std::strcmp(s.output->oformat->name, "mov") == 0)
        av_dict_set(&options, "movflags", "+faststart", 0);
    // Needs both streams in place, and may change their time bases.
    const int status = avformat_write_header(s.output, &options);
    av_dict_free(&options);
    if (status < 0) return s.fail(error, "cannot write '" + path + "': " + av_error_text(status));
    return true;
}

// Converts and encodes one picture, then lets the sound catch up with it, so both streams advance
// together and the muxer has little to queue.
bool VideoWriter::add_frame(std::span<const uint8_t> rgb, std::string& error) {
    if (!state_ || !state_->output || state_->finished) {
        error = "the video is not open";
        return false;
    }
    State& s = *state_;
    // Three bytes per pixel without row padding: 1920x1080 needs 6,220,800 bytes. The first row
    // given becomes the top of the picture.
    const size_t expected = size_t(s.settings.width) * size_t(s.settings.height) * 3;
    if (rgb.size() != expected)
        return s.fail(error, "a frame of " + std::to_string(rgb.size()) + " bytes is not " +
                                 std::to_string(s.settings.width) + "x" + std::to_string(s.settings.height) + " RGB");
    // The encoder may still hold a reference to the previous picture's buffer. In that case this
    // gives the picture a new buffer, so that drawing over it does not alter a frame waiting to be
    // encoded.
    if (av_frame_make_writable(s.picture.get()) < 0) return s.fail(error, "out of memory");
    const uint8_t* source[1] = {rgb.data()};
    const int stride[1] = {s.settings.width * 3};
    sws_scale(s.scaler, source, stride, 0, s.settings.height, s.picture->data, s.picture->linesize);
    s.picture->pts = s.frames;
    if (!s.encode(s.video.get(), s.video_stream, s.picture.get(), error)) return false;
    // Counted before the sound is encoded, so the audio limit includes the frame just sent.
    ++s.frames;
    return s.encode_audio(s.audio_limit(), false, error);
}

// Drains the encoders, writes the trailer and closes the file, in that order. A failure on the way
// leaves `finished` unset, so the destructor removes the incomplete file.
bool VideoWriter::finish(std::string& error) {
    if (!state_ || !state_->output || state_->finished) {
        error = "the video is not open";
        return false;
    }
    State& s = *state_;
    // The null frame makes the encoder give out the pictures it was still holding.
    if (!s.encode(s.video.get(), s.video_stream, nullptr, error)) return false;
    if (s.music) {
        // Music longer than the video is cut at the end of the last frame, with a short audio
        // frame if needed; shorter music simply ends earlier. The audio encoder is drained
        // afterwards, since it holds samples back too.
        if (!s.encode_audio(s.audio_limit(), true, error)) return false;
        if (!s.encode(s.audio.get(), s.audio_stream, nullptr, error)) return false;
    }
    // Also writes the packets still queued for interleaving, so it must come after both encoders
    // are drained and before the file is closed.
    if (const int status = av_write_trailer(s.output); status < 0)
        return s.fail(error, "cannot finish '" + s.path + "': " + av_error_text(status));
    if (!(s.output->oformat->flags & AVFMT_NOFILE)) {
        // Closing flushes the last buffered bytes, so an error such as a full disk may show up
        // only here. It also nulls `pb`, which keeps the destructor from closing it again.
        if (const int status = avio_closep(&s.output->pb); status < 0)
            return s.fail(error, "cannot finish '" + s.path + "': " + av_error_text(status));
    }
    s.finished = true;
    return true;
}

// The encoder actually chosen, which may differ from libx264 when `open` had to fall back; empty
// until one has opened.
std::string VideoWriter::encoder_name() const {
    return state_ && state_->video ? state_->video->codec->name : "";
}

const std::string& VideoWriter::encoder_note() const {
    // Gives the returned reference something lasting to point to when there is no state. Otherwise
    // the reference is good until the next `open` or the writer's end.
    static const std::string none;
    return state_ ? state_->encoder_note : none;
}

bool VideoWriter::has_audio() const { return state_ && state_->music; }

// Counts the frames the encoder accepted; until `finish`, some of them may not have reached the
// file.
int64_t VideoWriter::frames_written() const { return state_ ? state_->frames : 0; }

}  // namespace vistrada::platform
