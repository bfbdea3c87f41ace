// KyrEffectStream: threads of small camera-facing quads (flares) flowing
// along the local z axis of the spatial it is attached to, wobbling
// sideways; flare size, spread, colour and opacity can vary along the
// stream through tracks on the effect (param IDs 10250 to 10254), which the
// draw evaluates at each flare's place in the stream.
//
// The flares are placed by the shared pseudo-random generator, reseeded
// with the effect's own seed every draw, so a stream is the same at the same
// time. The origin table holds sixteen threads: more draw as sixteen. A
// thread holds at most kMaxFlares flares.
#pragma once

#include <vector>

#include "scene/effects/kyr_effect_buffer.h"
#include "scene/effects/kyr_effect_state.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrEffectStream);

class KyrEffectStream : public KyrEffectState {
public:
    static constexpr int32_t kMaxThreads = 16;
    static constexpr int32_t kMaxFlares = 4096;
    // Texture, colour, normal and position of each corner.
    static constexpr int32_t kFloatsPerVertex = 12;

    KyrEffectStream();

    static const KyrTypeRecord& ClassType() { return kKyrEffectStreamType; }
    static KyrFieldTable Fields();

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrEffectStreamType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;

    // ---- KyrEffectState operations ----
    int32_t GetEffectType() const override { return 2; }
    // The controllers at `time`, which the flares then flow by.
    bool UpdateEffect(float time) override;
    // False when nothing could be drawn: a length of 0, no spatial target,
    // no graphics interface.
    bool DrawEffect() override;

    // The flares of one draw as quad vertices, from the camera frame's
    // normal, right and up directions (model space); what DrawEffect hands
    // to the graphics library. Returns the number of vertices.
    int32_t GenerateFlares(const KyrVector3f& right, const KyrVector3f& up, const KyrVector3f& normal,
                           const KyrColorRGB& base_color);
    const std::vector<float>& Vertices() const { return vertices_.Elements(); }

    float GetTime() const { return time_; }
    int32_t GetSeed() const { return seed_; }
    void SetSeed(int32_t seed) { seed_ = seed; }

    // The place along the stream (0 to length in steps of 0.01, with the
    // sign of the flow) of a flare at `b` + `t` × speed; 0 when the length
    // has no hundredths.
    static float FlarePlace(float b, float t, float speed, float length);

    int32_t flares = 100;
    float speed = 20.0f;
    float size_x = 5.0f;
    float size_y = 5.0f;
    float length = 100.0f;
    float radius = 10.0f;
    int32_t threads = 8;
    float angle = 0.0f;  // degrees
    float time_scale = 1.0f;
    float time_shift = 0.0f;
    float width_scale = 1.0f;
    float height_scale = 1.0f;
    float spread_scale = 1.0f;
    KyrColorRGB color_factor{1.0f, 1.0f, 1.0f};
    float alpha = 1.0f;

private:
    float time_ = 0.0f;
    int32_t seed_;
    KyrEffectBuffer<float> vertices_;
};

}  // namespace vistrada
