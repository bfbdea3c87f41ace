/*
 * Decodes a whole media file with FFmpeg so that tests can check its streams, pictures and sound.
 * It opens the container, sets up a decoder for the best video stream and, if possible, one for
 * audio, then sends each packet to the decoder of its stream and collects the frames that come
 * out. Both decoders are flushed at the end, before the loudness is worked out. Pictures are kept
 * as packed RGB; the sound is reduced to a sample count and an RMS level.
 */
#include "tests/support/video_probe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <memory>

namespace vistrada::testing {

namespace {

// Owns its codec context, so an early return frees it; avcodec_free_context accepts a context that
// is still null.
struct Decoder {
    AVCodecContext* context = nullptr;
    int stream = -1;
    ~Decoder() { avcodec_free_context(&context); }
    bool open(AVFormatContext* input, AVMediaType type) {
        const AVCodec* codec = nullptr;
        stream = av_find_best_stream(input, type, -1, -1, &codec, 0);
        if (stream < 0 || !codec) return false;
        context = avcodec_alloc_context3(codec);
        // The stream's parameters must be in the context before it is opened, since many decoders
        // need the size or setup data stored there.
        return context && avcodec_parameters_to_context(context, input->streams[stream]->codecpar) >= 0 &&
               avcodec_open2(context, codec, nullptr) >= 0;
    }
};

}  // namespace

// Returns false with a message in error if the file, its stream info or its video decoder cannot
// be opened. Frames and sample counts are added to what video already holds, so pass a fresh
// object.
bool decode_video(const std::string& path, DecodedVideo& video, std::string& error) {
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0) {
        error = "cannot open " + path;
        return false;
    }
    // Closes the input on each return from here on. It is declared before the decoders and so is
    // destroyed after them.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> input_owner(
        input, [](AVFormatContext* context) { avformat_close_input(&context); });
    if (avformat_find_stream_info(input, nullptr) < 0) {
        error = "no stream info";
        return false;
    }
    Decoder picture, sound;
    if (!picture.open(input, AVMEDIA_TYPE_VIDEO)) {
        error = "no video stream";
        return false;
    }
    const AVStream* video_stream = input->streams[picture.stream];
    video.video_codec = avcodec_get_name(video_stream->codecpar->codec_id);
    video.width = picture.context->width;
    video.height = picture.context->height;
    video.frame_rate = av_q2d(video_stream->avg_frame_rate);
    // Audio is optional: a missing stream and one that cannot be opened both give false here.
    video.has_audio = sound.open(input, AVMEDIA_TYPE_AUDIO);
    if (video.has_audio) {
        const AVStream* audio_stream = input->streams[sound.stream];
        video.audio_codec = avcodec_get_name(audio_stream->codecpar->codec_id);
        // An unknown duration is marked by a sentinel, which must not be scaled as a number. A
        // duration of 96000 with a time base of 1/48000 gives 2 seconds.
        if (audio_stream->duration != AV_NOPTS_VALUE)
            video.audio_duration = double(audio_stream->duration) * av_q2d(audio_stream->time_base);
        video.sample_rate = sound.context->sample_rate;
        video.channels = sound.context->ch_layout.nb_channels;
    }

    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    double square_sum = 0;
    int64_t values = 0;
    // One packet may yield no frame or several, so this reads until the decoder has nothing more
    // to give. Needing more input, reaching the end and a decoding error all end the loop.
    auto take_frames = [&](Decoder& decoder) {
        while (avcodec_receive_frame(decoder.context, frame) == 0) {
            if (&decoder == &picture) {
                // Created from the first decoded picture, because the pixel format and colour tags
                // are read from the frame; later pictures reuse it.
                if (!scaler) {
                    // Full chroma interpolation: the faster path is a few
                    // levels dark with BT.709.
                    scaler = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                            frame->height, AV_PIX_FMT_RGB24,
                                            SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
                                            nullptr);
                    const int space = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
                    // The source range follows the frame's tag and the output is full range.
                    // Brightness 0 with contrast and saturation of 1 << 16, which is 1.0 in 16.16
                    // fixed point, leaves the levels unadjusted.
                    sws_setColorspaceDetails(scaler, sws_getCoefficients(space), frame->color_range == AVCOL_RANGE_JPEG,
                                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
                }
                // Rows are packed without padding: a 4 × 2 picture takes 24 bytes with a stride of
                // 12.
                std::vector<uint8_t> rgb(size_t(frame->width) * size_t(frame->height) * 3);
                uint8_t* planes[1] = {rgb.data()};
                const int stride[1] = {frame->width * 3};
                sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, stride);
                video.frames.push_back(std::move(rgb));
                video.frame_times.push_back(double(frame->best_effort_timestamp) * av_q2d(video_stream->time_base));
            } else {
                // nb_samples counts per channel. A stereo frame of 1024 adds 1024 here but 2048 to
                // values, as the RMS covers all channels.
                video.audio_samples += frame->nb_samples;
                // Only planar float sound enters the RMS; other formats are counted, but leave the
                // level at 0.
                if (frame->format == AV_SAMPLE_FMT_FLTP) {
                    for (int channel = 0; channel < frame->ch_layout.nb_channels; ++channel) {
                        const auto* samples = reinterpret_cast<const float*>(frame->extended_data[channel]);
                        for (int i = 0; i < frame->nb_samples; ++i) square_sum += double(samples[i]) * samples[i];
                        values += frame->nb_samples;
                    }
                }
            }
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(input, packet) >= 0) {
        Decoder* decoder = packet->stream_index == picture.stream ? &picture
                           : video.has_audio && packet->stream_index == sound.stream ? &sound
                                                                                      : nullptr;
        // Packets of other streams are ignored, and one the decoder rejects is skipped without
        // failing the whole call.
        if (decoder && avcodec_send_packet(decoder->context, packet) >= 0) take_frames(*decoder);
        av_packet_unref(packet);
    }
    // A null packet starts draining. Without it, pictures the decoder holds back for reordering
    // would be missing from the end.
    avcodec_send_packet(picture.context, nullptr);
    take_frames(picture);
    if (video.has_audio) {
        avcodec_send_packet(sound.context, nullptr);
        take_frames(sound);
    }
    video.audio_rms = values ? std::sqrt(square_sum / double(values)) : 0.0;
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    return true;
}

}  // namespace vistrada::testing
