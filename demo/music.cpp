/*
 * Renders the piece offline into one floating-point stereo buffer. render_music walks the bars in
 * order, play_bar picks the instruments and notes for a bar from its section and position, and the
 * instruments add their samples to what is already there. Echo and levelling come last, because
 * both need the finished sum. One Noise runs through all the drum hits, so adding or moving a hit
 * changes the noise of those after it, while repeated renders stay identical.
 */
#include "demo/music.h"

// Contents:
//   Instruments   kick, snare, hat, bass, pad, arpeggio, lead
//   Score         which instrument plays what in each section
//   Mix           stereo placement, an echo, and the final level

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vistrada::demo {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

// Twelve semitones double the frequency, counted from note 69 at 440 Hz: note 57 gives 440 * 2^-1
// = 220 Hz.
double note_frequency(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// A small repeatable noise source.
struct Noise {
    uint32_t state = 0x12345678;
    double next() {
        // Relies on unsigned arithmetic wrapping modulo 2^32.
        state = state * 1664525u + 1013904223u;
        // Drops the low 8 bits, which repeat quickly in this kind of generator. The remaining 24
        // bits map to [-1, 1): 0 gives -1 and 2^23 gives 0.
        return double(state >> 8) / double(1u << 23) - 1.0;
    }
};

// Both channels have the same length and start silent, so instruments can simply add to them.
struct Stereo {
    std::vector<float> left, right;
    explicit Stereo(size_t frames) : left(frames), right(frames) {}
    void add(size_t frame, double value, double pan) {
        // Notes may ring past the end of the buffer; the surplus is dropped here, so the
        // instruments need no check of their own.
        if (frame >= left.size()) return;
        // Equal-power panning: the squares of the two gains add up to 1, so loudness holds while
        // pan moves from 0 (left) to 1 (right). At 0.5 both gains are 0.707. Pan must stay within
        // 0 to 1 for the roots to exist.
        left[frame] += float(value * std::sqrt(1 - pan) );
        right[frame] += float(value * std::sqrt(pan));
    }
};

// Clamps first, since converting a negative double to size_t is undefined. 0.5 s is frame 22050.
size_t frame_at(double seconds) { return size_t(std::max(0.0, seconds) * kSampleRate); }

// ---- Instruments -----------------------------------------------------------

void kick(Stereo& out, double start, double level) {
    double phase = 0;
    for (size_t i = 0; i < size_t(0.45 * kSampleRate); ++i) {
        const double t = double(i) / kSampleRate;
        const double frequency = 45 + 90 * std::exp(-t * 28);
        // The pitch drops from 135 Hz towards 45 Hz, so the phase is summed sample by sample;
        // sin(frequency * t) would not follow a changing frequency correctly.
        phase += kTwoPi * frequency / kSampleRate;
        // A ramp from 0.3 to 0 over 60 samples, about 1.4 ms, gives the hit its attack.
        const double click = i < 60 ? (60 - double(i)) / 60 * 0.3 : 0;
        out.add(frame_at(start) + i, level * (std::sin(phase) * std::exp(-t * 7) + click), 0.5);
    }
}

void snare(Stereo& out, double start, double level, Noise& noise) {
    double low = 0;
    for (size_t i = 0; i < size_t(0.3 * kSampleRate); ++i) {
        const double t = double(i) / kSampleRate;
        const double white = noise.next();
        low += (white - low) * 0.35;  // a little body under the rattle
        const double tone = std::sin(kTwoPi * 185 * t) * std::exp(-t * 30) * 0.6;
        // Taking away half of the low-passed noise thins its bottom end. The 185 Hz tone dies
        // faster than the noise, so it colours just the start of the hit.
        out.add(frame_at(start) + i, level * ((white - low * 0.5) * std::exp(-t * 16) + tone), 0.47);
    }
}

void hat(Stereo& out, double start, double level, double pan, Noise& noise) {
    double previous = 0;
    for (size_t i = 0; i < size_t(0.08 * kSampleRate); ++i) {
        const double t = double(i) / kSampleRate;
        const double white = noise.next();
        const double bright = white - previous;  // high-pass: only the hiss
        previous = white;
        out.add(frame_at(start) + i, level * bright * std::exp(-t * 60), pan);
    }
}

// A saw through a one-pole low-pass whose cutoff falls during the note.
void bass(Stereo& out, double start, double length, int midi, double level) {
    const double frequency = note_frequency(midi);
    double phase = 0, filtered = 0;
    for (size_t i = 0; i < size_t(length * kSampleRate); ++i) {
        const double t = double(i) / kSampleRate;
        // The phase counts cycles from 0 to 1; wrapping it keeps it small and precise.
        phase = std::fmod(phase + frequency / kSampleRate, 1.0);
        const double saw = 2 * phase - 1;
        // A smoothing factor per sample, not a frequency: 0.22 at the start, sinking towards 0.04,
        // so the note opens bright and turns dull.
        const double cutoff = 0.04 + 0.18 * std::exp(-t * 9);
        filtered += (saw - filtered) * cutoff;
        // Rises over 5 ms and falls over the last 25 ms, so the note starts and ends near zero
        // without a click.
        const double envelope = std::min(1.0, t * 200) * std::min(1.0, (length - t) * 40);
        out.add(frame_at(start) + i, level * filtered * envelope, 0.5);
    }
}

// Three detuned saws per note, slow attack and release.
void pad(Stereo& out, double start, double length, const int (&chord)[3], double level, double brightness) {
    for (int n = 0; n < 3; ++n) {
        for (int voice = 0; voice < 3; ++voice) {
            // The voices sit at -0.4%, 0 and +0.4% of the pitch and at pans 0.2, 0.5 and 0.8, so
            // their slow beating spreads across the stereo field.
            const double frequency = note_frequency(chord[n]) * (1 + (voice - 1) * 0.004);
            const double pan = 0.2 + 0.3 * voice;
            double phase = voice * 0.33, filtered = 0;
            // Runs 0.6 s beyond the note for the release, which overlaps the 0.4 s attack of the
            // next bar's chord and hides the change.
            for (size_t i = 0; i < size_t((length + 0.6) * kSampleRate); ++i) {
                const double t = double(i) / kSampleRate;
                phase = std::fmod(phase + frequency / kSampleRate, 1.0);
                filtered += ((2 * phase - 1) - filtered) * brightness;
                const double attack = std::min(1.0, t / 0.4);
                const double release = t > length ? std::max(0.0, 1 - (t - length) / 0.6) : 1.0;
                out.add(frame_at(start) + i, level * filtered * attack * release / 3, pan);
            }
        }
    }
}

// A plucked square: the arpeggio and the lead's sparkle.
void pluck(Stereo& out, double start, double length, int midi, double level, double pan, double width) {
    const double frequency = note_frequency(midi);
    double phase = 0;
    for (size_t i = 0; i < size_t(length * kSampleRate); ++i) {
        const double t = double(i) / kSampleRate;
        phase = std::fmod(phase + frequency / kSampleRate, 1.0);
        // width is the share of the cycle spent high, so it sets the timbre: 0.5 would be an even
        // square, 0.25 a thinner pulse.
        const double square = phase < width ? 1.0 : -1.0;
        out.add(frame_at(start) + i, level * square * std::exp(-t * 9), pan);
    }
}

// A soft lead: a triangle with a slow vibrato.
void lead(Stereo& out, double start, double length, int midi, double level) {
    const double frequency = note_frequency(midi);
    double phase = 0;
    for (size_t i = 0; i < size_t(length * kSampleRate); ++i) {
        const double t = double(i) / kSampleRate;
        // Sways the pitch by 0.6% at 5.5 Hz, fading in over the first third of a second so the
        // note starts steady.
        const double vibrato = 1 + 0.006 * std::sin(kTwoPi * 5.5 * t) * std::min(1.0, t * 3);
        phase = std::fmod(phase + frequency * vibrato / kSampleRate, 1.0);
        // Phase 0 gives -1, 0.5 gives 1, and then it falls back.
        const double triangle = 1 - 4 * std::fabs(phase - 0.5);
        const double envelope = std::min(1.0, t * 30) * std::min(1.0, (length - t) * 12) * (0.8 + 0.2 * std::exp(-t * 3));
        out.add(frame_at(start) + i, level * triangle * envelope, 0.55);
    }
}

// ---- Score -----------------------------------------------------------------

// Am, F, C, G: one chord a bar.
constexpr int kChords[4][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
// Indexed like kChords. The roots lie two octaves below the chord's, except C, where 36 is one
// octave below 48.
constexpr int kBassRoots[4] = {33, 29, 36, 31};
// The lead's phrases: (beat within the two bars, midi note, beats long).
struct Note {
    double beat;
    int midi;
    double beats;
};
// Each phrase fills 8 beats: its last note starts at beat 6 and lasts 2. Because it runs into the
// second bar, play_bar starts phrases on even bars alone.
constexpr Note kMelodyA[] = {{0, 76, 1.5}, {1.5, 74, 0.5}, {2, 72, 1}, {3, 71, 1}, {4, 72, 2}, {6, 69, 2}};
constexpr Note kMelodyB[] = {{0, 72, 1}, {1, 74, 1}, {2, 76, 1}, {3, 79, 1}, {4, 77, 1.5}, {5.5, 76, 0.5}, {6, 74, 2}};
constexpr Note kMelodyC[] = {{0, 81, 1}, {1, 79, 0.5}, {1.5, 76, 0.5}, {2, 77, 2}, {4, 76, 1}, {5, 72, 1}, {6, 74, 2}};

double bar_start(int bar) { return bar * kBeatsPerBar * kSecondsPerBeat; }

void play_bar(Stereo& out, int bar, Noise& noise) {
    // The order of the enum is the order of the piece: bar 26 is 26 / 8 = 3, kBreak, with
    // in_section 2.
    const Section section = Section(bar / kBarsPerSection);
    const int in_section = bar % kBarsPerSection;
    const int chord = bar % 4;
    const double start = bar_start(bar);
    const double beat = kSecondsPerBeat;
    const bool drums = section == kBuild || section == kMainA || section == kMainB ||
                       (section == kOutro && in_section < 4);

    // Pads everywhere, brighter in the main sections.
    const double brightness = section == kMainA || section == kMainB ? 0.09 : 0.035;
    // The intro swells bar by bar from 0.05 to 0.19; in the outro the factor below shrinks from 1
    // to 1/8.
    const double pad_level = section == kIntro ? 0.05 + 0.02 * in_section : 0.16;
    pad(out, start, 4 * beat, kChords[chord], pad_level * (section == kOutro ? (8 - in_section) / 8.0 : 1.0),
        brightness);

    // The arpeggio: from the intro's second half, in sixteenths.
    if (!(section == kIntro && in_section < 4) && !(section == kOutro && in_section >= 6)) {
        static constexpr int kPattern[8] = {0, 1, 2, 1, 0, 2, 1, 2};
        const double level = section == kBreak ? 0.10 : 0.07;
        for (int step = 0; step < 16; ++step) {
            // The pattern picks chord tones, and the bar's second half moves up an octave. For the
            // first chord, step 0 gives 57 + 12 = 69 and step 9 gives 60 + 12 + 12 = 84.
            const int tone = kChords[chord][kPattern[step % 8]] + (step >= 8 ? 12 : 0) + 12;
            pluck(out, start + step * beat / 4, beat / 4, tone, level, step % 2 ? 0.3 : 0.7, 0.25 + 0.1 * (step % 3));
        }
    }
    if (drums) {
        for (int b = 0; b < 4; ++b) kick(out, start + b * beat, section == kBuild ? 0.45 + 0.04 * in_section : 0.75);
        // Backbeat on beats 2 and 4; the build holds it back until its fifth bar.
        if (section != kBuild || in_section >= 4) {
            snare(out, start + beat, 0.28, noise);
            snare(out, start + 3 * beat, 0.28, noise);
        }
        for (int e = 0; e < 8; ++e) hat(out, start + e * beat / 2, e % 2 ? 0.16 : 0.09, 0.65, noise);
        // A fill before each new section.
        if (in_section == 7)
            for (int s = 0; s < 4; ++s) snare(out, start + 3 * beat + s * beat / 4, 0.12 + s * 0.05, noise);
    }
    // The bass: eighths on the root, octave jumps on the off-beats.
    if (section != kIntro && section != kBreak && !(section == kOutro && in_section >= 4)) {
        for (int e = 0; e < 8; ++e)
            bass(out, start + e * beat / 2, beat / 2 * 0.9, kBassRoots[chord] + (e % 4 == 3 ? 12 : 0), 0.32);
    }
    // The lead: two-bar phrases in the main sections and the break's end.
    const bool phrase_start = bar % 2 == 0;
    // Stays null with a count of 0 when no phrase starts, so the loop below never reads it.
    const Note* melody = nullptr;
    size_t count = 0;
    if (section == kMainA && phrase_start) {
        // in_section is 0, 2, 4 or 6 here, so the two phrases alternate: A, B, A, B.
        melody = (in_section / 2) % 2 ? kMelodyB : kMelodyA;
        count = (in_section / 2) % 2 ? std::size(kMelodyB) : std::size(kMelodyA);
    } else if (section == kMainB && phrase_start) {
        melody = (in_section / 2) % 2 ? kMelodyC : kMelodyB;
        count = (in_section / 2) % 2 ? std::size(kMelodyC) : std::size(kMelodyB);
    } else if (section == kBreak && phrase_start && in_section >= 4) {
        melody = kMelodyA;
        count = std::size(kMelodyA);
    }
    for (size_t i = 0; i < count; ++i)
        lead(out, start + melody[i].beat * beat, melody[i].beats * beat, melody[i].midi,
             section == kBreak ? 0.13 : 0.17);
    // The final chord rings out.
    if (bar == kBars - 1) {
        static constexpr int kLast[3] = {45, 57, 64};
        // Starts where the last bar ends. 6 beats are 3 s, the release adds 0.6 s and the echo
        // 0.375 s, which just fits the 4 s tail of render_music.
        pad(out, start + 4 * beat, 6 * beat, kLast, 0.12, 0.03);
    }
}

// ---- Mix -------------------------------------------------------------------

// A ping-pong echo of a dotted eighth.
void echo(Stereo& mix) {
    const size_t delay = size_t(0.75 * kSecondsPerBeat * kSampleRate);
    // Works in place and forwards, so echoes feed later echoes: a sound on the left returns on the
    // right at 0.28, then on the left at 0.078. Running backwards would leave a single repeat.
    for (size_t i = delay; i < mix.left.size(); ++i) {
        mix.left[i] += mix.right[i - delay] * 0.28f;
        mix.right[i] += mix.left[i - delay] * 0.28f;
    }
}

}  // namespace

std::vector<int16_t> render_music() {
    const double seconds = bar_start(kBars) + 4.0;  // the last chord's tail
    Stereo mix(frame_at(seconds));
    Noise noise;
    for (int bar = 0; bar < kBars; ++bar) play_bar(mix, bar, noise);
    echo(mix);
    // Starts above zero so that a silent mix does not divide by zero.
    float peak = 1e-6f;
    for (size_t i = 0; i < mix.left.size(); ++i)
        peak = std::max({peak, std::fabs(mix.left[i]), std::fabs(mix.right[i])});
    const float gain = 0.89f / peak;
    std::vector<int16_t> out(mix.left.size() * 2);
    for (size_t i = 0; i < mix.left.size(); ++i) {
        // tanh rounds off the peaks and stays within -1 to 1, so the result cannot leave the
        // 16-bit range. The loudest sample enters at 0.89 * 1.1 = 0.979 and leaves at about
        // 24,000.
        out[2 * i] = int16_t(std::lround(std::tanh(mix.left[i] * gain * 1.1f) * 32000.0f));
        out[2 * i + 1] = int16_t(std::lround(std::tanh(mix.right[i] * gain * 1.1f) * 32000.0f));
    }
    return out;
}

}  // namespace vistrada::demo
