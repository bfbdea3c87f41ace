// Values per second of animated parameters: our controller beside plain
// lookups over the same keys, for smooth (Kochanek-Bartels) keys every 512
// ticks, 1 and 3 channels, 8, 64 and 1024 keys, and two orders of times:
//   random      pseudo-random ticks over the key range, as a demo tool seeks;
//   sequential  ticks 9 apart from the first key to the last, as a player
//               asks for them frame after frame.
// The evaluators:
//   ours         `Controller::get_float` / `get_vector3` through the virtual
//                slot, as a parameter calls it;
//   sync_tracker the sync-tracker's track lookup as demo makers use it today:
//                one track per channel, a branching binary search that stops
//                on an exact hit, then smoothstep interpolation in double;
//   plain_spline a contiguous copy of our keys, std::upper_bound, then the
//                same ease and Hermite formulas as ours.
// Values/s are channel values (items_per_second). Run pinned and interleaved
// so that the ratios come from one run, e.g.
//   taskset -c 1 build/bench/parameter_bench --benchmark_repetitions=5
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/controller.h"
#include "player/key.h"
#include "player/key_math.h"
#include "player/value_key.h"

namespace {

using namespace vistrada;

constexpr int32_t kKeySpacing = 512;
constexpr int32_t kFrameStep = 9;       // about one 60 Hz frame at 512 ticks per second
constexpr size_t kRandomTimes = 4096;   // a table that stays in the first-level cache

// ---- The key sets ---------------------------------------------------------------

struct KeySet {
    std::unique_ptr<Controller> controller;
    std::vector<int32_t> random_times;
    std::vector<int32_t> sequential_times;
};

KeySet make_keys(int key_count, int channels) {
    KeySet set;
    set.controller = std::make_unique<Controller>(nullptr, channels == 1 ? kControllerFloat : kControllerVector3);
    for (int i = 0; i < key_count; ++i) {
        auto* key = static_cast<ValueKey*>(set.controller->add_key(i * kKeySpacing));
        for (int c = 0; c < channels; ++c) key->values[c] = std::sin(float(i * 3 + c));
        key->set_flags(key_flags::kSmooth);
    }
    set.controller->update_tangents();
    const int32_t last = (key_count - 1) * kKeySpacing;
    uint32_t state = 12345;
    for (size_t i = 0; i < kRandomTimes; ++i) {
        state = state * 214013u + 2531011u;
        set.random_times.push_back(int32_t(((state >> 8) & 0xFFFFFF) % uint32_t(last)));
    }
    for (int32_t t = 0; t < last; t += kFrameStep) set.sequential_times.push_back(t);
    return set;
}

const std::vector<int32_t>& times_of(const KeySet& set, bool sequential) {
    return sequential ? set.sequential_times : set.random_times;
}

// ---- The sync-tracker's lookup ----------------------------------------------------

struct TrackKey {
    int row;
    float value;
    enum Type { kStep, kLinear, kSmooth, kRamp } type;
};

class SyncTrack {
public:
    SyncTrack(Controller& controller, int channel) {
        for (int i = 0; i < controller.get_key_count(); ++i) {
            const auto* key = static_cast<const ValueKey*>(controller.get_key(i));
            keys_.push_back({key->get_time(), key->values[channel], TrackKey::kSmooth});
        }
    }

    double value(double row) const {
        if (keys_.empty()) return 0.0;
        const int index = floor_index(int(std::floor(row)));
        if (index < 0) return keys_.front().value;
        if (index > int(keys_.size()) - 2) return keys_.back().value;
        const TrackKey& a = keys_[size_t(index)];
        const TrackKey& b = keys_[size_t(index) + 1];
        double t = (row - a.row) / (b.row - a.row);
        switch (a.type) {
        case TrackKey::kStep: return a.value;
        case TrackKey::kLinear: break;
        case TrackKey::kSmooth: t = t * t * (3 - 2 * t); break;
        case TrackKey::kRamp: t = std::pow(t, 2.0); break;
        }
        return a.value + (b.value - a.value) * t;
    }

private:
    // The index of the key at the row, or minus (insertion point + 1).
    int find(int row) const {
        int low = 0;
        int high = int(keys_.size());
        while (low < high) {
            const int middle = (low + high) / 2;
            if (keys_[size_t(middle)].row < row) {
                low = middle + 1;
            } else if (keys_[size_t(middle)].row > row) {
                high = middle;
            } else {
                return middle;
            }
        }
        return -low - 1;
    }
    int floor_index(int row) const {
        const int index = find(row);
        return index < 0 ? -index - 2 : index;
    }

    std::vector<TrackKey> keys_;
};

// ---- The plain spline ---------------------------------------------------------------

class PlainSpline {
public:
    PlainSpline(Controller& controller, int channels) : channels_(channels) {
        for (int i = 0; i < controller.get_key_count(); ++i) {
            const auto* key = static_cast<const ValueKey*>(controller.get_key(i));
            Key plain{key->get_time(), key->ease_in, key->ease_out, {}, {}, {}};
            std::copy(key->values, key->values + 4, plain.values);
            std::copy(key->in_tangents, key->in_tangents + 4, plain.in);
            std::copy(key->out_tangents, key->out_tangents + 4, plain.out);
            keys_.push_back(plain);
        }
    }

    void value(float* out, int32_t t) const {
        if (t <= keys_.front().time) return copy_values(keys_.front(), out);
        if (t >= keys_.back().time) return copy_values(keys_.back(), out);
        const auto after = std::upper_bound(keys_.begin() + 1, keys_.end(), t,
                                            [](int32_t time, const Key& key) { return time < key.time; });
        const Key& a = *(after - 1);
        const Key& b = *after;
        const float u = float(t - a.time) / float(b.time - a.time);
        const float s = key_math::ease(u, a.ease_out, b.ease_in);
        for (int c = 0; c < channels_; ++c) out[c] = key_math::hermite(s, a.values[c], b.values[c], a.out[c], b.in[c]);
    }

private:
    struct Key {
        int32_t time;
        float ease_in, ease_out;
        float values[4], in[4], out[4];
    };
    void copy_values(const Key& key, float* out) const { std::copy_n(key.values, channels_, out); }
    std::vector<Key> keys_;
    int channels_;
};

// ---- The benchmarks ---------------------------------------------------------------

void count_values(benchmark::State& state, int channels) {
    state.SetItemsProcessed(int64_t(state.iterations()) * channels);
}

void ours(benchmark::State& state, int key_count, int channels, bool sequential) {
    KeySet set = make_keys(key_count, channels);
    Controller* controller = set.controller.get();
    benchmark::DoNotOptimize(controller);  // called through its slot, as a parameter calls it
    const std::vector<int32_t>& times = times_of(set, sequential);
    size_t next = 0;
    float values[4] = {};
    for (auto _ : state) {
        if (channels == 1) {
            controller->get_float(values, times[next]);
        } else {
            controller->get_vector3(values, times[next]);
        }
        benchmark::DoNotOptimize(values);
        if (++next == times.size()) next = 0;
    }
    count_values(state, channels);
}

void sync_tracker(benchmark::State& state, int key_count, int channels, bool sequential) {
    KeySet set = make_keys(key_count, channels);
    std::vector<SyncTrack> tracks;
    for (int c = 0; c < channels; ++c) tracks.emplace_back(*set.controller, c);
    const std::vector<int32_t>& times = times_of(set, sequential);
    size_t next = 0;
    double values[4] = {};
    for (auto _ : state) {
        for (int c = 0; c < channels; ++c) values[c] = tracks[size_t(c)].value(times[next]);
        benchmark::DoNotOptimize(values);
        if (++next == times.size()) next = 0;
    }
    count_values(state, channels);
}

void plain_spline(benchmark::State& state, int key_count, int channels, bool sequential) {
    KeySet set = make_keys(key_count, channels);
    const PlainSpline spline(*set.controller, channels);
    const std::vector<int32_t>& times = times_of(set, sequential);
    size_t next = 0;
    float values[4] = {};
    for (auto _ : state) {
        spline.value(values, times[next]);
        benchmark::DoNotOptimize(values);
        if (++next == times.size()) next = 0;
    }
    count_values(state, channels);
}

void register_all() {
    struct Evaluator {
        const char* name;
        void (*run)(benchmark::State&, int, int, bool);
    };
    const Evaluator evaluators[] = {{"ours", ours}, {"sync_tracker", sync_tracker}, {"plain_spline", plain_spline}};
    for (bool sequential : {false, true})
        for (int channels : {1, 3})
            for (int key_count : {8, 64, 1024})
                for (const Evaluator& evaluator : evaluators) {
                    const std::string name = std::string(sequential ? "sequential" : "random") + "/" +
                                             std::to_string(channels) + "ch/" + std::to_string(key_count) +
                                             "keys/" + evaluator.name;
                    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
                        evaluator.run(state, key_count, channels, sequential);
                    });
                }
}

}  // namespace

int main(int argc, char** argv) {
    register_all();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
