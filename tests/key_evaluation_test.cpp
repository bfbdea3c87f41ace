// Controller evaluation against a plain reading of the rules: a linear search
// for the segment over the key objects, then the ease and interpolation
// formulas written out. Random key sets of every kind, times before, on,
// between and after the keys in random and playing order, and every loop
// mode must agree bit for bit, whatever the controller does to be fast.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "player/controller.h"
#include "player/key.h"
#include "player/value_key.h"

namespace vistrada {
namespace {

// ---- The reference ------------------------------------------------------------

float reference_ease(float u, float ease_out, float ease_in) {
    // The ends come back exactly. A long segment can round u up to 1.0 before its end key, and
    // with ease_in 0 the last formula would then compute infinity times 0, which is NaN. For any
    // smaller u, an ease_in of 0 is caught by the middle branch.
    if (u == 0.0f || u == 1.0f) return u;
    const float sum = ease_out + ease_in;
    if (sum == 0.0f) return u;
    // Eases that overlap are scaled to share the whole segment: 1.5 and 0.5 become 0.75 and 0.25.
    // g is then 1 and no stretch of constant speed is left between the two curves.
    if (sum > 1.0f) {
        ease_out = ease_out / sum;
        ease_in = ease_in / sum;
    }
    // g makes the three pieces meet. With ease_out 0.5 and ease_in 0 it is 1 / 1.5, and at u = 0.5
    // both the first parabola and the straight middle give 1/3. The middle part has slope 2g.
    const float g = 1.0f / (2.0f - ease_out - ease_in);
    if (u < ease_out) return g / ease_out * u * u;
    if (u < 1.0f - ease_in) return g * (2.0f * u - ease_out);
    const float v = 1.0f - u;
    return 1.0f - g / ease_in * v * v;
}

// The segment: the first key from key 1 on after t, searched for from the
// start as the rules say, or by binary search, which finds the same key as
// long as the keys are in time order.
enum class Search { kLinear, kBinary };

std::vector<float> reference_value(Controller& controller, int32_t time, Search search = Search::kLinear) {
    const int channels = controller.get_channel_count();
    const int n = controller.get_key_count();
    auto key = [&](int i) { return static_cast<const ValueKey*>(controller.get_key(i)); };
    auto values_of = [&](int i) { return std::vector<float>(key(i)->values, key(i)->values + channels); };
    // No keys give zeros in every channel, and a single key gives its values at any time, whatever
    // the loop modes are.
    if (n == 0) return std::vector<float>(size_t(channels), 0.0f);
    if (n == 1) return values_of(0);

    // Times are widened to 64 bits because the tests ask for INT32_MIN and INT32_MAX, and their
    // distance from a key doesn't fit in 32 bits.
    const int64_t first = key(0)->get_time();
    const int64_t last = key(n - 1)->get_time();
    const int64_t range = last - first;
    // Modes 2 and 3 count as the same here. Any other number, even an unknown one such as 7, holds
    // the end key's values.
    auto repeats = [](uint8_t mode) { return mode == 2 || mode == 3; };
    int64_t t = time;
    if (t < first) {
        if (!repeats(controller.get_before_mode()) || range == 0) return values_of(0);
        // The remainder of a negative number is zero or negative, so t lands after first and up to
        // last. With keys from 0 to 100, -30 becomes 70. -100 becomes 100, which is last itself,
        // so the next test then applies the after mode to it.
        t = last + (t - first) % range;
    }
    if (t >= last) {
        if (!repeats(controller.get_after_mode()) || range == 0) return values_of(n - 1);
        // With keys from 0 to 100, time 250 becomes 50 and time 100 becomes 0, so last itself
        // already belongs to the next round. The range == 0 test above keeps the remainder from
        // dividing by zero.
        t = first + (t - first) % range;
    }
    if (t <= first) return values_of(0);
    // With keys in order t is below last by now. If a moved key has put last before first, a
    // wrapped t can still lie past last, and there is no segment for it.
    if (t >= last) return values_of(n - 1);

    // Both searches end at key n - 1 at the latest, because t is below its time. The comparison is
    // strict, so keys sharing a time are stepped over: with keys at 0, 10, 10, 20 and t = 10, i is
    // 3 and the segment starts at the second key of that time.
    int i = 1;
    if (search == Search::kLinear) {
        while (!(t < key(i)->get_time())) ++i;
    } else {
        std::vector<int32_t> times;
        for (int k = 0; k < n; ++k) times.push_back(key(k)->get_time());
        // The search starts at key 1 but the index is counted from key 0, so i is at least 1 and
        // key i - 1 exists.
        i = int(std::upper_bound(times.begin() + 1, times.end(), t) - times.begin());
    }
    const ValueKey& a = *key(i - 1);
    const ValueKey& b = *key(i);
    // Only the key before t decides about holding; a hold flag on the key after it has no such
    // effect.
    if (a.get_flags() & key_flags::kHold) return values_of(i - 1);
    // Key i lies after t and key i - 1 does not, so the divisor is positive. The differences are
    // taken as integers and rounded to float once each. Results are compared bit by bit, so even a
    // harmless reordering of these float operations can make a test fail.
    const float u = float(t - a.get_time()) / float(int64_t{b.get_time()} - a.get_time());
    const float s = reference_ease(u, a.ease_out, b.ease_in);
    // A straight line needs both ends to agree: a linear key followed by a smooth one, or by one
    // without flags, is interpolated with the tangents below.
    const bool linear =
        (a.get_flags() & key_flags::kLinear) && (b.get_flags() & (key_flags::kLinear | key_flags::kHold));
    std::vector<float> out(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c) {
        if (linear) {
            out[size_t(c)] = a.values[c] + s * (b.values[c] - a.values[c]);
            continue;
        }
        // The Hermite weights. At s = 0 only h1 is 1 and at s = 1 only h2 is, so the curve passes
        // through both keys; at s = 0.5 the weights are 0.5, 0.5, 0.125 and -0.125.
        const float s2 = s * s;
        const float s3 = s2 * s;
        const float h1 = 2.0f * s3 - 3.0f * s2 + 1.0f;
        const float h2 = -2.0f * s3 + 3.0f * s2;
        const float h3 = s3 - 2.0f * s2 + s;
        const float h4 = s3 - s2;
        out[size_t(c)] = h1 * a.values[c] + h2 * b.values[c] + h3 * a.out_tangents[c] + h4 * b.in_tangents[c];
    }
    return out;
}

// ---- Random key sets ------------------------------------------------------------

// A copy of the controller's keys to read: reading the controller's own
// would hand them out, and so rebuild its table before every evaluation.
std::unique_ptr<Controller> copy_of(Controller& controller) {
    auto copy = std::make_unique<Controller>(nullptr, controller.get_type());
    copy->copy(&controller);
    return copy;
}

// All draws come from one engine, so the seed and the order of calls together fix the key sets:
// one draw added or removed changes everything generated after it. The distributions may also give
// other numbers with another standard library.
class RandomKeys {
public:
    explicit RandomKeys(uint32_t seed) : random_(seed) {}

    // Gives 0 to n - 1; n must be at least 1.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    float between(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random_); }
    // Zero half of the time: most keys of real documents leave these at 0.
    float often_zero(float low, float high) { return below(2) ? 0.0f : between(low, high); }

    uint32_t flags() {
        // The selected flag must make no difference to the value, and 0 is a key that is neither
        // linear nor hold, which the reference treats as smooth.
        static constexpr uint32_t kinds[] = {key_flags::kLinear, key_flags::kSmooth, key_flags::kHold,
                                             key_flags::kLinear | key_flags::kSelected, 0};
        return kinds[below(5)];
    }

    void fill(Controller& controller, int count) {
        static constexpr uint8_t modes[] = {0, 1, 2, 3, 7};
        controller.set_before_mode(modes[below(5)]);
        controller.set_after_mode(modes[below(5)]);
        int32_t time = below(2000) - 1000;
        for (int i = 0; i < count; ++i) {
            // Some keys share a time: those segments are empty.
            time += below(8) == 0 ? 0 : 1 + below(below(2) ? 20 : 2000);
            auto* key = static_cast<ValueKey*>(controller.add_key(time));
            for (float& value : key->values) value = below(8) == 0 ? float(below(3)) : between(-100.0f, 100.0f);
            key->set_flags(flags());
            // Eases go up to 1.5 so that many pairs add up to more than 1 and have to be scaled
            // down.
            key->ease_in = often_zero(0.0f, 1.5f);
            key->ease_out = often_zero(0.0f, 1.5f);
            key->tension = often_zero(-1.0f, 1.0f);
            key->continuity = often_zero(-1.0f, 1.0f);
            key->bias = often_zero(-1.0f, 1.0f);
        }
        // Runs after the last key is complete, because the reference reads the stored tangents and
        // does not derive them from tension, continuity and bias.
        controller.update_tangents();
    }

    // Times on every key and beside it, halfway between keys, before the
    // first and after the last by up to a few key ranges, and the extremes.
    std::vector<int32_t> times(Controller& keys) {
        const std::unique_ptr<Controller> copy = copy_of(keys);
        Controller& controller = *copy;
        std::vector<int32_t> times = {INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX - 1, INT32_MAX};
        const int n = controller.get_key_count();
        if (n == 0) return times;
        const int64_t first = controller.get_first_time();
        const int64_t last = controller.get_last_time();
        // At least 1, so that a single key, or keys that all share a time, still get varied times
        // around them. Keys out of order can make the difference negative, which this also covers.
        const int64_t range = std::max<int64_t>(last - first, 1);
        for (int i = 0; i < n; ++i) {
            const int32_t at = controller.get_key(i)->get_time();
            times.insert(times.end(), {at - 1, at, at + 1});
            if (i + 1 < n) times.push_back(int32_t((int64_t{at} + controller.get_key(i + 1)->get_time()) / 2));
        }
        for (int i = 0; i < 40; ++i) {
            // Up to three ranges away, so repeating modes have to wrap more than once: with a
            // range of 100, an offset of 250 lies in the third round outside the keys.
            const int64_t offset = int64_t(between(0.0f, 3.0f) * float(range));
            times.push_back(int32_t(first - 1 - offset));
            times.push_back(int32_t(last + offset));
            times.push_back(int32_t(first + int64_t(between(0.0f, 1.0f) * float(range))));
        }
        return times;
    }

    void shuffle(std::vector<int32_t>& times) { std::shuffle(times.begin(), times.end(), random_); }

private:
    std::mt19937 random_;
};

// Comparing bits is stricter than comparing floats: it tells 0.0 from -0.0, and a NaN agrees with
// the same NaN.
std::vector<uint32_t> bits_of(const std::vector<float>& values) {
    std::vector<uint32_t> bits;
    for (float value : values) bits.push_back(std::bit_cast<uint32_t>(value));
    return bits;
}

std::vector<float> controller_value(Controller& controller, int32_t time) {
    // The buffer has room for the largest channel count. A channel that get_value fails to write
    // keeps -999 and so shows up as a disagreement.
    std::vector<float> values(size_t(ValueKey::kMaxChannels), -999.0f);
    controller.get_value(values.data(), time);
    values.resize(size_t(controller.get_channel_count()));
    return values;
}

// Checks every time and returns the number of disagreements (each reported).
int count_differences(Controller& controller, const std::vector<int32_t>& times, const std::string& what,
                      Search search = Search::kLinear) {
    // The reference reads this one copy for the whole run, so the controller under test sees
    // nothing but evaluations, in the order of times. Whatever it remembers from one time to the
    // next stays in play.
    const std::unique_ptr<Controller> keys = copy_of(controller);
    int differences = 0;
    for (int32_t time : times) {
        const std::vector<float> fast = controller_value(controller, time);
        const std::vector<float> expected = reference_value(*keys, time, search);
        if (bits_of(fast) == bits_of(expected)) continue;
        // Every disagreement is counted but only the first five are printed. The message shows
        // channel 0, so two equal numbers there mean that another channel differs.
        if (++differences <= 5) ADD_FAILURE() << what << ", tick " << time << ": " << fast[0] << " vs " << expected[0];
    }
    return differences;
}

constexpr uint32_t kTypes[] = {kControllerInt, kControllerFloat, kControllerVector2, kControllerVector3,
                               kControllerColor};

// ---- Tests ----------------------------------------------------------------------

TEST(KeyEvaluation, AgreesWithTheReferenceOnRandomKeySetsInAnyOrderOfTimes) {
    RandomKeys random(20261215);
    for (int set = 0; set < 600; ++set) {
        // Every 50th set has 300 to 1099 keys, the others 0 to 23, which includes sets with no key
        // and with one.
        const int count = set % 50 == 0 ? 300 + random.below(800) : random.below(24);
        Controller controller(nullptr, kTypes[random.below(5)]);
        random.fill(controller, count);
        const std::string what = "key set " + std::to_string(set) + " (" + std::to_string(count) + " keys, modes " +
                                 std::to_string(controller.get_before_mode()) + "/" +
                                 std::to_string(controller.get_after_mode()) + ")";
        std::vector<int32_t> times = random.times(controller);
        std::sort(times.begin(), times.end());
        ASSERT_EQ(count_differences(controller, times, what + ", ascending"), 0);
        // The same controller goes on from the ascending run, so the first shuffled times meet
        // whatever state that run left behind.
        random.shuffle(times);
        ASSERT_EQ(count_differences(controller, times, what + ", shuffled"), 0);
    }
}

TEST(KeyEvaluation, AgreesTickByTickWhilePlaying) {
    RandomKeys random(7);
    for (int set = 0; set < 40; ++set) {
        Controller controller(nullptr, kTypes[random.below(5)]);
        random.fill(controller, 2 + random.below(30));
        const int32_t first = controller.get_first_time();
        const int32_t last = controller.get_last_time();
        const int32_t step = 1 + random.below(9);
        std::vector<int32_t> times;
        // Plays from one key range and 100 ticks before the first key to as far after the last.
        // With keys from 0 to 100 that is -200 to 200, so repeating modes cross their seams on
        // both sides.
        for (int64_t t = int64_t{first} - (last - first) - 100; t <= int64_t{last} * 2 - first + 100; t += step)
            times.push_back(int32_t(t));
        ASSERT_EQ(count_differences(controller, times, "set " + std::to_string(set)), 0);
    }
}

// Keys change between evaluations in every way an editor changes them:
// through a key handed out, by adding, deleting and reordering keys, by a
// new type or loop mode, and by copying another controller.
TEST(KeyEvaluation, FollowsEveryChangeOfTheKeys) {
    RandomKeys random(99);
    for (int round = 0; round < 200; ++round) {
        Controller controller(nullptr, kControllerVector3);
        // At least three keys, so deleting one still leaves a segment to interpolate.
        random.fill(controller, 3 + random.below(12));
        const std::vector<int32_t> times = random.times(controller);
        const int n = controller.get_key_count();
        // Taken from a copy, so that the controller has not handed out a key before the change
        // itself does.
        const int32_t some_key_time = copy_of(controller)->get_key(random.below(n))->get_time();
        // Evaluating first matters: anything the controller prepares from its keys now exists and
        // would be out of date after the change.
        ASSERT_EQ(count_differences(controller, times, "before the change"), 0);
        std::string change;
        switch (round % 8) {
        case 0: {
            auto* key = static_cast<ValueKey*>(controller.get_key(random.below(n)));
            key->values[random.below(3)] = random.between(-50.0f, 50.0f);
            change = "a value through get_key, tangents as they were";
            break;
        }
        case 1: {
            auto* key = static_cast<ValueKey*>(controller.find_key(some_key_time));
            key->ease_out = random.between(0.0f, 1.0f);
            key->set_flags(random.flags());
            change = "ease and kind through find_key";
            break;
        }
        case 2:
            controller.value_key(random.below(n))->in_tangents[0] = random.between(-9.0f, 9.0f);
            change = "a tangent through value_key";
            break;
        case 3:
            static_cast<ValueKey*>(controller.add_key(random.below(20000) - 5000))->values[1] = 42.0f;
            change = "a key added and set";
            break;
        case 4:
            controller.delete_key(random.below(n));
            change = "a key deleted";
            break;
        case 5:
            // The order counts: sort_keys restores time order after the move, and the tangents are
            // renewed for the new order. The reference's linear search below relies on sorted
            // keys.
            controller.get_key(random.below(n))->set_time(random.below(20000) - 5000);
            controller.sort_keys();
            controller.update_tangents();
            change = "a key moved";
            break;
        case 6: {
            Controller other(nullptr, kControllerVector3);
            // May leave the other controller without keys, so copying can also empty this one.
            random.fill(other, random.below(10));
            controller.copy(&other);
            change = "copied from another controller";
            break;
        }
        default:
            controller.set_after_mode(uint8_t(random.below(4)));
            controller.set_before_mode(uint8_t(random.below(4)));
            controller.set_type(random.below(2) ? kControllerColor : kControllerVector3);
            change = "new loop modes and type";
            break;
        }
        // The times are drawn again because the change may have moved, added or removed keys.
        ASSERT_EQ(count_differences(controller, random.times(controller), "after " + change), 0);
    }
}

// A key moved without sorting again leaves the keys out of order; they then
// evaluate as a binary search over them finds the segment, as they always
// have.
TEST(KeyEvaluation, KeysOutOfOrderFindTheSegmentABinarySearchFinds) {
    RandomKeys random(31);
    for (int set = 0; set < 200; ++set) {
        Controller controller(nullptr, kControllerVector2);
        random.fill(controller, 3 + random.below(40));
        // The limit is drawn again before every pass. The first pass always runs and a fourth
        // never does, so one to three moves are made, possibly of the same key.
        for (int moved = 0; moved < 1 + random.below(3); ++moved)
            controller.get_key(random.below(controller.get_key_count()))->set_time(random.below(40000) - 20000);
        std::vector<int32_t> times = random.times(controller);
        // The two searches can part here. With keys at 0, 50, 10, 60 and t = 20, the linear one
        // stops at the key at 50, while halving looks at 10 first, goes right and ends at 60.
        ASSERT_EQ(count_differences(controller, times, "set " + std::to_string(set), Search::kBinary), 0);
        std::sort(times.begin(), times.end());
        ASSERT_EQ(count_differences(controller, times, "set " + std::to_string(set) + ", ascending", Search::kBinary), 0);
    }
}

TEST(KeyEvaluation, IntegersAndFileControllersKeepTheirRules) {
    RandomKeys random(3);
    for (int set = 0; set < 100; ++set) {
        Controller controller(nullptr, kControllerInt);
        random.fill(controller, 1 + random.below(10));
        for (int32_t time : random.times(controller)) {
            int32_t value = 0;
            controller.get_int(&value, time);
            // Here the reference reads the controller itself, not a copy. get_int has already run
            // by then, so only the next evaluation is affected.
            const float expected = reference_value(controller, time)[0];
            // The conversion drops the fraction toward zero, so -2.7 gives -2.
            ASSERT_EQ(value, int32_t(expected)) << time;  // key values stay within +-100 or so
        }
    }
    Controller files(nullptr, kControllerFile);
    files.add_key(0);
    files.add_key(100);
    // Time 50 lies between the two keys, where a controller with channels would interpolate; this
    // one must not write to the output at all.
    float untouched = 5.0f;
    files.get_float(&untouched, 50);
    EXPECT_EQ(untouched, 5.0f) << "a file controller has no value channels";
}

}  // namespace
}  // namespace vistrada
