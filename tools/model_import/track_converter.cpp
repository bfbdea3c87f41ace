/*
 * Resamples one node's animation channel onto the frame grid and attaches the result as tracks for
 * position, rotation and scale. Each track goes the same way: CollectKeys gathers the model's
 * keys, SampleFrames evaluates them from frame 0 to the last, and Linked ties the track to a
 * property of the node. A part with nothing to animate yields a null pointer, which Attach skips.
 * Attach does not test the amount of data itself, so TooLarge has to be asked beforehand.
 */
#include "tools/model_import/track_converter.h"

#include <assimp/anim.h>

#include <cmath>
#include <vector>

#include "scene/animation/kyr_quaternion_rada_controller.h"
#include "scene/animation/kyr_vector3_rada_controller.h"
#include "scene/core/kyr_spatial.h"
#include "scene/nodes/kyr_node.h"
#include "tools/model_import/animation_keys.h"

namespace vistrada::tools {

namespace {

// Hands back the concrete track type, so the caller can go on to set keys of that type.
template <class Track>
Track* Linked(Track* track, const char* name, uint32_t property) {
    track->SetName(name);
    track->SetParamID(int32_t(property));
    // Set before any key is added, because VectorTrack passes the track's key kind along with each
    // key.
    track->SetKeyKind(KyrRadaController::kLinearKeys);
    track->SetExposed(true);
    track->SetHostLinked(true);
    return track;
}

// The channel's values at every grid frame up to `last_frame`; one value
// when they are all the same.
template <class Value, class Sample>
std::vector<Value> SampleFrames(long last_frame, int fps, Sample sample) {
    std::vector<Value> values;
    // The last frame is included: last_frame 60 gives 61 values, and the index of a value is its
    // frame number.
    for (long frame = 0; frame <= last_frame; ++frame) values.push_back(sample(GridTime(frame, fps)));
    bool constant = true;
    // Compared exactly with the first value, so the smallest difference keeps the whole run; 61
    // equal values shrink to one.
    for (const Value& value : values) constant = constant && value == values.front();
    if (constant) values.resize(1);
    return values;
}

KyrVector3f ToKyr(const aiVector3D& v) { return {v.x, v.y, v.z}; }

// A vector channel (translation or scale) as a vector track; none without
// keys, or for a scale that stays 1.
KyrVector3RadaController* VectorTrack(const aiVectorKey* ai_keys, unsigned count, double seconds_per_tick,
                                      long last_frame, int fps, const char* name, uint32_t property) {
    std::vector<float> times;
    std::vector<KyrVector3f> keys;
    CollectKeys(ai_keys, count, seconds_per_tick, times, keys, [](const aiVector3D& v, const auto&) { return ToKyr(v); });
    if (times.empty()) return nullptr;
    const std::vector<KyrVector3f> values = SampleFrames<KyrVector3f>(last_frame, fps, [&](float seconds) {
        const KeySpan span = FindSpan(times, seconds);
        // From the last key on, its value holds, as there is no next key to blend with.
        if (span.before + 1 >= keys.size()) return keys[span.before];
        // Linear blend: from 2 to 6 with along = 0.25 gives 2 * 0.75 + 6 * 0.25 = 3.
        return keys[span.before] * (1.0f - span.along) + keys[span.before + 1] * span.along;
    });
    // Only a scale is left out this way; a constant position still becomes a track with one key.
    if (property == KyrSpatial::kPropertyLocalScale && values.size() == 1 && values[0] == KyrVector3f{1, 1, 1})
        return nullptr;
    auto* track = Linked(new KyrVector3RadaController(), name, property);
    for (size_t frame = 0; frame < values.size(); ++frame) {
        KyrRadaRawKey key;
        key.time = GridTime(long(frame), fps);
        key.values[0] = values[frame].x, key.values[1] = values[frame].y, key.values[2] = values[frame].z;
        track->RawKeys().Add(track->GetKeyKind(), key);
    }
    return track;
}

// The rotation channel as a quaternion track; each sample turned to the side
// of the one before, as the track slerps from key to key as they stand.
KyrQuaternionRadaController* RotationTrack(const aiNodeAnim& channel, double seconds_per_tick, long last_frame,
                                           int fps) {
    std::vector<float> times;
    std::vector<aiQuaternion> keys;
    CollectKeys(channel.mRotationKeys, channel.mNumRotationKeys, seconds_per_tick, times, keys,
                [](const aiQuaternion& q, const auto&) { return q; });
    if (times.empty()) return nullptr;
    const std::vector<KyrQuaternion> values = SampleFrames<KyrQuaternion>(last_frame, fps, [&](float seconds) {
        const KeySpan span = FindSpan(times, seconds);
        aiQuaternion q = keys[span.before];
        // Assimp's spherical blend takes the shorter way round. The sample is normalized
        // afterwards, since keys from a file need not have unit length.
        if (span.before + 1 < keys.size()) aiQuaternion::Interpolate(q, keys[span.before], keys[span.before + 1], span.along);
        q.Normalize();
        return KyrQuaternion{q.w, q.x, q.y, q.z};
    });
    std::vector<KyrQuaternionRadaController::RawKey> raw;
    for (size_t frame = 0; frame < values.size(); ++frame) {
        KyrQuaternion q = values[frame];
        if (!raw.empty()) {
            const KyrQuaternion& p = raw.back().value;
            // q and -q are the same rotation, and a negative dot product means they lie on
            // opposite sides. After p = (1, 0, 0, 0), q = (-0.8, -0.6, 0, 0) gives -0.8 and is
            // stored as (0.8, 0.6, 0, 0). p is the key as stored, so a turn carries on to the keys
            // after it.
            if (p.w * q.w + p.x * q.x + p.y * q.y + p.z * q.z < 0.0f) q = {-q.w, -q.x, -q.y, -q.z};
        }
        raw.push_back({GridTime(long(frame), fps), q});
    }
    auto* track = Linked(new KyrQuaternionRadaController(), "rotation", KyrSpatial::kPropertyLocalRotate);
    track->SetRawKeys(std::move(raw));
    return track;
}

}  // namespace

std::string TrackConverter::TooLarge(unsigned channels) const {
    // Up to three tracks of three values (a rotation: four) per channel.
    return SamplingTooLarge(duration_, fps_, 10.0 * double(channels));
}

int TrackConverter::Attach(const aiNodeAnim& channel, KyrNode& node) const {
    const long last = LastGridFrame(duration_, fps_);
    KyrRadaController* tracks[] = {
        VectorTrack(channel.mPositionKeys, channel.mNumPositionKeys, seconds_per_tick_, last, fps_, "position",
                    KyrSpatial::kPropertyLocalTranslate),
        RotationTrack(channel, seconds_per_tick_, last, fps_),
        VectorTrack(channel.mScalingKeys, channel.mNumScalingKeys, seconds_per_tick_, last, fps_, "scale",
                    KyrSpatial::kPropertyLocalScale)};
    int attached = 0;
    for (KyrRadaController* track : tracks) {
        if (!track) continue;
        // The range comes from the keys, so it is computed once they are all in and before the
        // node gets the track.
        track->ComputeTimeRange();
        node.AttachController(track);
        ++attached;
    }
    // From 0 to 3; 0 means the channel left the node without a new track.
    return attached;
}

}  // namespace vistrada::tools
