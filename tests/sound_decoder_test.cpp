// The sound module's MP3 decoder: every common layout decodes to the right
// length and pitch, at its own rate and converted to the device's; seeking;
// what is not an MP3 stream, and streams that once made the decoder hang.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "sound/fsound.h"
#include "sound/mp3_decoder.h"
#include "sound/resampler.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/temp_dir.h"

namespace vistrada {
namespace {

using sound::Mp3Decoder;
using testing::make_mp3;
using testing::ToneSpec;

// Besides being the target of the conversion tests, this is the rate of the streams in the
// truncation and file tests, so their expected frame count is simply seconds times kRate.
constexpr int kRate = 44100;

struct Decoded {
    std::vector<int16_t> samples;  // interleaved stereo
    // One frame is a left and a right sample, so 88200 samples are 44100 frames, one second at
    // 44100 Hz.
    size_t frames() const { return samples.size() / 2; }
};

// Reads from wherever the decoder stands until read() returns 0, so after a seek it measures what
// is left rather than the whole stream.
Decoded decode_all(Mp3Decoder& decoder) {
    Decoded result;
    std::vector<int16_t> chunk(4096 * 2);
    // read() counts frames while the chunk counts samples, hence the factor of two. A read may
    // deliver less than 4096 frames, and only that part is copied, or stale samples from the
    // previous round would follow.
    while (size_t frames = decoder.read(chunk.data(), 4096))
        result.samples.insert(result.samples.end(), chunk.begin(), chunk.begin() + static_cast<long>(frames * 2));
    return result;
}

// Sign changes of one channel: a tone of f Hz has about 2 f per second.
int zero_crossings(const Decoded& decoded, int channel) {
    int count = 0;
    // Starts at the second frame because each frame is compared with the one before it; an empty
    // or one-frame recording gives 0.
    for (size_t i = 1; i < decoded.frames(); ++i) {
        const int before = decoded.samples[(i - 1) * 2 + static_cast<size_t>(channel)];
        const int now = decoded.samples[i * 2 + static_cast<size_t>(channel)];
        // Zero counts as positive: -3, 0, 5 is one crossing and 5, 0, 5 is none, so a sample that
        // lands exactly on zero is not counted twice.
        if ((before < 0) != (now < 0)) ++count;
    }
    return count;
}

struct LayoutCase {
    const char* name;
    ToneSpec spec;
};

// GoogleTest finds this by argument-dependent lookup and prints the layout's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const LayoutCase& layout, std::ostream* out) { *out << layout.name; }

class DecoderLayouts : public ::testing::TestWithParam<LayoutCase> {};

// The length check allows 0.2 percent of a second, 88 frames at 44100 Hz. That is far below the
// 1152 samples of one MPEG-1 Layer III frame, so a decoder that left the encoder's delay or
// padding in would fail.
TEST_P(DecoderLayouts, DecodesTheToneWithItsLengthAndPitch) {
    const ToneSpec& spec = GetParam().spec;
    Mp3Decoder decoder;
    ASSERT_EQ(decoder.open_memory(make_mp3(spec)), fsound::kErrNone);
    EXPECT_EQ(decoder.rate(), spec.sample_rate);
    const Decoded decoded = decode_all(decoder);
    // Encoder delay and padding are trimmed: the length is the tone's.
    EXPECT_NEAR(static_cast<double>(decoded.frames()), spec.seconds * spec.sample_rate, spec.sample_rate * 0.002);
    // Both output channels carry the tone at its own pitch.
    const double expected = 2.0 * spec.frequency * spec.seconds;
    // A 440 Hz tone of one second should cross zero 880 times; 3 percent allows about 26 either
    // way.
    EXPECT_NEAR(zero_crossings(decoded, 0), expected, expected * 0.03);
    // Holds for the mono layouts too, since the decoder's output is stereo whatever the stream
    // has.
    EXPECT_NEAR(zero_crossings(decoded, 1), expected, expected * 0.03);

    // The same at the device's rate, as a stream hands it over.
    sound::Resampler resampler(decoder.rate(), kRate);
    resampler.put(decoded.samples.data(), decoded.frames());
    // Must come between the last put and take_all, so that the end of the tone is part of the
    // measured length.
    resampler.flush();
    Decoded converted;
    resampler.take_all(converted.samples);
    EXPECT_NEAR(static_cast<double>(converted.frames()), spec.seconds * kRate, kRate * 0.005);
    // The expected count is the one used before the conversion: crossings depend on frequency and
    // duration, not on the sample rate. A resampler that merely relabelled 22050 Hz samples would
    // come out at half the length.
    EXPECT_NEAR(zero_crossings(converted, 0), expected, expected * 0.03);
}

// The VBR rows give 0 as bitrate, and the ID3 rows a non-empty last string. Each name becomes part
// of the test's name, so it has to be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Layouts, DecoderLayouts,
    ::testing::Values(
        LayoutCase{"Stereo44kCbr", {44100, 2, 1.0, 440.0, false, 128, ""}},
        LayoutCase{"Mono44kCbr", {44100, 1, 1.0, 440.0, false, 64, ""}},
        LayoutCase{"Stereo22kCbr", {22050, 2, 1.0, 330.0, false, 64, ""}},
        LayoutCase{"Mono22kVbr", {22050, 1, 1.0, 330.0, true, 0, ""}},
        LayoutCase{"Stereo44kVbrWithId3", {44100, 2, 1.5, 440.0, true, 0, "Vistrada tone"}},
        LayoutCase{"Stereo48kCbr", {48000, 2, 0.5, 1000.0, false, 160, ""}},
        LayoutCase{"Mono16kMpeg2", {16000, 1, 1.0, 220.0, false, 64, ""}},
        LayoutCase{"Mono8kMpeg25WithId3", {8000, 1, 1.0, 200.0, false, 32, "low"}}),
    [](const ::testing::TestParamInfo<LayoutCase>& param) { return std::string(param.param.name); });

TEST(Mp3Decoder, SeeksToAnOutputFrame) {
    Mp3Decoder decoder;
    constexpr int kStreamRate = 22050;
    ASSERT_EQ(decoder.open_memory(make_mp3({kStreamRate, 2, 2.0, 440.0, false, 64, ""})), fsound::kErrNone);
    // Running to the end first makes the following seek go backwards from an exhausted stream.
    decode_all(decoder);
    // The target counts frames at the stream's own rate: 11025 is half a second in, which leaves
    // 1.5 seconds or 33075 frames, give or take 220.
    ASSERT_TRUE(decoder.seek(kStreamRate / 2));
    EXPECT_NEAR(static_cast<double>(decode_all(decoder).frames()), 1.5 * kStreamRate, kStreamRate * 0.01);
    ASSERT_TRUE(decoder.seek(0));
    EXPECT_NEAR(static_cast<double>(decode_all(decoder).frames()), 2.0 * kStreamRate, kStreamRate * 0.01);
}

TEST(Mp3Decoder, ATruncatedStreamPlaysUpToTheCut) {
    std::vector<uint8_t> mp3 = make_mp3({44100, 2, 2.0, 440.0, false, 128, ""});
    // At a constant bitrate half the bytes are half the time, so about one of the two seconds
    // remains. The tolerance of 4410 frames covers the frame that was cut and the few bytes added.
    mp3.resize(mp3.size() / 2 + 117);  // mid-frame
    Mp3Decoder decoder;
    ASSERT_EQ(decoder.open_memory(mp3), fsound::kErrNone);
    EXPECT_NEAR(static_cast<double>(decode_all(decoder).frames()), 1.0 * kRate, kRate * 0.1);
}

std::vector<uint8_t> random_bytes(size_t size, unsigned seed) {
    // The standard fixes the output of mt19937 for a given seed, so the same bytes are tested on
    // every run and platform.
    std::mt19937 generator(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(generator());
    return bytes;
}

std::vector<uint8_t> text_bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(Mp3Decoder, RefusesWhatIsNotAnMp3Stream) {
    const std::vector<uint8_t> mp3 = make_mp3({44100, 2, 1.0, 440.0, false, 128, "tagged"});
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"one byte", {0xFF}},
        {"text", text_bytes("This is not music, it is a text file.\n")},
        {"PNG signature", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'}},
        {"ID3 tag only", std::vector<uint8_t>(mp3.begin(), mp3.begin() + 200)},
        {"zeros", std::vector<uint8_t>(65536, 0)},
        {"random bytes", random_bytes(65536, 1)},
        {"other random bytes", random_bytes(4096, 2)},
    };
    // A new decoder for each case keeps one refusal from influencing the next.
    for (const auto& bad : cases) {
        Mp3Decoder decoder;
        EXPECT_EQ(decoder.open_memory(bad.bytes), fsound::kErrFileFormat) << bad.name;
        std::vector<int16_t> chunk(1024 * 2);
        // After a refused open, read() has to report the end at once, which is also what lets a
        // loop like decode_all finish.
        EXPECT_EQ(decoder.read(chunk.data(), 1024), 0u) << bad.name;
    }
}

TEST(Mp3Decoder, OpensFilesAndReportsMissingOnes) {
    testing::TempDir dir;
    testing::write_file(dir.file("tone.mp3"), make_mp3({44100, 1, 0.5, 440.0, false, 64, ""}));
    Mp3Decoder decoder;
    ASSERT_EQ(decoder.open_file(dir.file("tone.mp3").c_str(), 0, 0), fsound::kErrNone);
    EXPECT_NEAR(static_cast<double>(decode_all(decoder).frames()), 0.5 * kRate, kRate * 0.005);

    Mp3Decoder missing;
    EXPECT_EQ(missing.open_file(dir.file("nothing.mp3").c_str(), 0, 0), fsound::kErrFileNotFound);
    // A directory exists but cannot be read as a file, so it has an error of its own, apart from
    // the one for a missing path.
    Mp3Decoder directory;
    EXPECT_EQ(directory.open_file(dir.path().c_str(), 0, 0), fsound::kErrFileBad);
}

// Streams the fuzzer found: an info frame claiming about four billion frames
// once kept the decoder busy for minutes. They must open (or not) and decode
// at once; ctest's timeout catches a hang.
TEST(Mp3Decoder, HostileInfoFramesDoNotStallIt) {
    for (const char* name : {"mp3_xing_frame_count_hang.mp3", "mp3_xing_frame_count_slow.mp3"}) {
        const std::vector<uint8_t> bytes = testing::read_file(std::string(FUZZ_REGRESSIONS) + "/" + name);
        // Without this a missing or empty sample would be refused by open_memory, skipped below,
        // and the test would pass without testing anything.
        ASSERT_FALSE(bytes.empty()) << name;
        Mp3Decoder decoder;
        if (decoder.open_memory(bytes) != fsound::kErrNone) continue;
        decode_all(decoder);
        // The result is ignored because the target may lie past the end; what matters is that
        // seeking and the decode after it return.
        decoder.seek(100000);
        decode_all(decoder);
    }
}

}  // namespace
}  // namespace vistrada

namespace vistrada {
namespace {

// Feeds the input in pieces of the given number of frames and drains the output after each one, so
// it relies on take_all appending to out. The piece must not be 0, or the loop would never
// advance.
std::vector<int16_t> resample(int from, int to, const std::vector<int16_t>& input, size_t piece) {
    sound::Resampler resampler(from, to);
    std::vector<int16_t> out;
    for (size_t at = 0; at < input.size() / 2; at += piece) {
        // The last piece is cut to what remains: 10007 frames in pieces of 1000 end with one of 7.
        // A piece larger than the input becomes a single put.
        resampler.put(input.data() + at * 2, std::min(piece, input.size() / 2 - at));
        resampler.take_all(out);
    }
    resampler.flush();
    resampler.take_all(out);
    return out;
}

TEST(Resampler, GivesExactLengthsWhateverThePiecesAndPassesEqualRatesUnchanged) {
    std::vector<int16_t> input(2 * 10007);
    // Gives scattered values from -10000 to 9999. The subtraction wraps in size_t and the cast
    // brings it back: index 0 gives -10000, index 1 gives -2081.
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<int16_t>((i * 7919) % 20000 - 10000);
    for (const auto& [from, to] : {std::pair{22050, 44100}, {48000, 44100}, {8000, 44100}, {44100, 44100}}) {
        const std::vector<int16_t> whole = resample(from, to, input, input.size());
        // The length is rounded up: 10007 frames from 48000 to 44100 Hz are 9193.9, so 9194 are
        // expected, and from 22050 Hz exactly 20014.
        const size_t expected = static_cast<size_t>((int64_t{10007} * to + from - 1) / from);
        EXPECT_EQ(whole.size() / 2, expected) << from << " -> " << to;
        // Single frames are the hardest split, as whatever the conversion needs from neighbouring
        // frames must carry over from one put to the next.
        EXPECT_EQ(resample(from, to, input, 1), whole) << from << " -> " << to;
        EXPECT_EQ(resample(from, to, input, 1000), whole) << from << " -> " << to;
    }
    EXPECT_EQ(resample(44100, 44100, input, 333), input);

    sound::Resampler resampler(22050, 44100);
    resampler.put(input.data(), 100);
    resampler.clear();  // a seek forgets what was put
    std::vector<int16_t> out;
    // Flushing after clear() shows that no held-back tail of the 100 frames survives either.
    resampler.flush();
    resampler.take_all(out);
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace vistrada
