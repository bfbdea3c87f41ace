// The keys of the animated benchmark tree, shared by our scene graph and the
// peer it is measured against so that both play the same animation: eight
// keys a second apart, each with a translation, a rotation (a unit
// quaternion about an axis that differs per node) and a uniform scale.
#pragma once

#include <cmath>

namespace vistrada::bench {

constexpr int kKeys = 8;
// The keys sit at 0, 1, ..., 7 seconds and the animation wraps over them.
constexpr float kKeyPeriod = float(kKeys - 1);

struct AnimationKey {
    float time;
    float translate[3];
    float rotate_wxyz[4];
    float scale;
};

inline AnimationKey KeyOf(int node, int key) {
    const float n = float(node);
    const float k = float(key);
    AnimationKey out{};
    out.time = k;
    out.translate[0] = std::sin(0.1f * n + k);
    out.translate[1] = 0.5f * k;
    out.translate[2] = std::cos(0.07f * n + k);
    // A unit axis that turns with the node, and an angle that grows with
    // the key.
    const float ax = std::sin(0.3f * n), ay = 1.0f, az = std::cos(0.3f * n);
    const float length = std::sqrt(ax * ax + ay * ay + az * az);
    const float half = 0.5f * (0.4f * k + 0.001f * n);
    const float s = std::sin(half) / length;
    out.rotate_wxyz[0] = std::cos(half);
    out.rotate_wxyz[1] = ax * s;
    out.rotate_wxyz[2] = ay * s;
    out.rotate_wxyz[3] = az * s;
    out.scale = 1.0f + 0.1f * std::sin(k + n);
    return out;
}

// The scene time of a frame at 60 frames a second.
inline float FrameTime(int frame) { return float(frame) / 60.0f; }

}  // namespace vistrada::bench
