/*
 * Draws threads of camera-facing flares that travel along the z axis and wrap at the stream's
 * length. UpdateEffect only records the time; DrawEffect takes the view and the target's diffuse
 * colour, has GenerateFlares write the vertices, and draws them. The flares keep no state between
 * frames: the same seed gives them the same starting places, and the time alone moves them. Tracks
 * on the effect are evaluated at each flare's place along the stream, so size, spread, colour and
 * alpha can vary from one end to the other.
 */
#include "scene/effects/billboards/kyr_effect_stream.h"

#include <algorithm>

#include "base/shared_random.h"
#include "scene/animation/kyr_controller.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_spatial.h"
#include "scene/effects/billboards/kyr_billboard_quads.h"
#include "scene/effects/kyr_effect_draw_api.h"
#include "scene/states/kyr_material_state.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrEffectStream, KyrEffectState);
KYR_STREAMED_CLASS(KyrEffectStream);
KYR_FIELD_TABLE(KyrEffectStream);

KyrFieldTable KyrEffectStream::Fields() {
    using T = KyrFieldType;
    // Load, Save and DiskUsed all walk this table, so its order fixes the stream layout. The ids
    // of the last five entries are the ones that kTrackIds looks up.
    static const KyrField fields[] = {
        {"flares =", "flares", T::kInt, KYR_FIELD_ADDRESS(KyrEffectStream, flares), 10240},
        {"speed =", "speed", T::kFloat, KYR_FIELD_ADDRESS(KyrEffectStream, speed), 10241},
        {"size x =", "size_x", T::kFloat, KYR_FIELD_ADDRESS(KyrEffectStream, size_x), 10242},
        {"size y =", "size_y", T::kFloat, KYR_FIELD_ADDRESS(KyrEffectStream, size_y), 10243},
        {"length =", "length", T::kFloat, KYR_FIELD_ADDRESS(KyrEffectStream, length), 10244},
        {"radius =", "radius", T::kFloat, KYR_FIELD_ADDRESS(KyrEffectStream, radius), 10245},
        {"threads =", "threads", T::kInt, KYR_FIELD_ADDRESS(KyrEffectStream, threads), 10246},
        {"angle =", "angle", T::kFloat, KYR_FIELD_ADDRESS(KyrEffectStream, angle), 10247},
        {"time scale =", "time_scale", T::kFloat, KYR_FIELD_ADDRESS(KyrEffectStream, time_scale), 10248},
        {"time shift =", "time_shift", T::kFloat, KYR_FIELD_ADDRESS(KyrEffectStream, time_shift), 10249},
        {nullptr, "width_scale", T::kFloat, KYR_FIELD_ADDRESS(KyrEffectStream, width_scale), 10250},
        {nullptr, "height_scale", T::kFloat, KYR_FIELD_ADDRESS(KyrEffectStream, height_scale), 10251},
        {nullptr, "spread_scale", T::kFloat, KYR_FIELD_ADDRESS(KyrEffectStream, spread_scale), 10252},
        {nullptr, "color_factor", T::kColor, KYR_FIELD_ADDRESS(KyrEffectStream, color_factor), 10253},
        {nullptr, "alpha", T::kFloat, KYR_FIELD_ADDRESS(KyrEffectStream, alpha), 10254},
    };
    return fields;
}

// The seed continues the running sequence, so streams made one after the
// other differ.
KyrEffectStream::KyrEffectStream() : seed_(shared_random::next()) { AddFieldProperties(*this, Fields()); }

void KyrEffectStream::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrEffectState::Load(stream, link);
    LoadFields(*this, Fields(), stream);
}

void KyrEffectStream::Save(KyrStream& stream) {
    KyrEffectState::Save(stream);
    SaveFields(*this, Fields(), stream);
}

std::unique_ptr<KyrStringTree> KyrEffectStream::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildFieldEffectTree<KyrEffectStream>, kKyrEffectStreamType);
}

int32_t KyrEffectStream::MemoryUsed() const {
    return KyrEffectState::MemoryUsed() + static_cast<int32_t>(sizeof(KyrEffectStream) - sizeof(KyrEffectState)) +
           int32_t(vertices_.Bytes());
}

int32_t KyrEffectStream::DiskUsed() const { return KyrEffectState::DiskUsed() + FieldsDiskSize(*this, Fields()); }

bool KyrEffectStream::UpdateEffect(float time) {
    KyrEffectState::UpdateEffect(time);
    time_ = time;
    return true;
}

// ---- The flares ----

namespace {

// Where each thread starts, in hundredths of the radius: (x, 0, z).
constexpr float kThreadOrigins[KyrEffectStream::kMaxThreads][2] = {
    {-4, -3}, {18, 0},  {-22, -6}, {-2, -18}, {1, 8},    {-11, 17}, {10, 29},  {24, -18},
    {-31, 8}, {-15, -23}, {-9, 34}, {30, -6}, {-29, -21}, {27, 20}, {-24, 18}, {2, -31}};

constexpr float kPi = 3.14159265358979f;

// The tracks that vary the flares along the stream, in property order.
constexpr uint32_t kTrackIds[] = {10250, 10251, 10252, 10253, 10254};

// Writes 12 floats in the order of the kT2fC4fN3fV3f format used by DrawEffect (texture, colour,
// normal, position) and returns the place for the next vertex. The order here, the format and
// kFloatsPerVertex must agree.
float* WriteFlareVertex(float* out, float s, float t, const float rgba[4], const KyrVector3f& n,
                        const KyrVector3f& p) {
    *out++ = s;
    *out++ = t;
    out = std::copy_n(rgba, 4, out);
    *out++ = n.x;
    *out++ = n.y;
    *out++ = n.z;
    *out++ = p.x;
    *out++ = p.y;
    *out++ = p.z;
    return out;
}

}  // namespace

float KyrEffectStream::FlarePlace(float b, float t, float speed, float length) {
    // Integer hundredths, the remainder taking the sign of the dividend; in
    // 64 bits, so that no quotient overflows.
    const int64_t period = TruncateToInt32(length * 100.0f);
    // A length under one hundredth truncates to 0, which cannot be a divisor; such flares stay at
    // the start.
    if (period == 0) return 0.0f;
    const int64_t place = TruncateToInt32((b + t * speed) * 100.0f);
    return float(place % period) * 0.01f;
}

int32_t KyrEffectStream::GenerateFlares(const KyrVector3f& right, const KyrVector3f& up, const KyrVector3f& normal,
                                        const KyrColorRGB& base) {
    // The upper limit keeps j within the rows of kThreadOrigins; the lower one keeps a negative
    // count from becoming a huge size_t below.
    const int32_t thread_count = std::clamp(threads, 0, kMaxThreads);
    const int32_t flare_count = std::clamp(flares, 0, kMaxFlares);
    const size_t needed = size_t(thread_count) * size_t(flare_count) * 4 * kFloatsPerVertex;
    // When the storage cannot be had, a count of 0 tells the caller that there are no vertices to
    // draw.
    if (!vertices_.Reserve(needed, "KyrEffectStream")) return 0;

    KyrController* tracks[std::size(kTrackIds)];
    // These are looked up on the effect itself, and a missing one is null and skipped in the loop.
    for (size_t k = 0; k < std::size(kTrackIds); ++k) tracks[k] = FindTrack(int32_t(kTrackIds[k]));

    const float hx = size_x * 0.5f;
    const float hy = size_y * 0.5f;
    // The table holds hundredths of the radius: with radius 50 the entry {18, 0} starts its thread
    // at x = 9.
    const float o = radius * 0.01f;
    const float t = time_scale * time_ + time_shift;
    // Seeding again at every draw gives each flare the same random numbers as in the last frame;
    // without it the flares would jump about.
    shared_random::seed(uint32_t(seed_));
    float* out = vertices_.data();
    for (int32_t j = 0; j < thread_count; ++j) {
        const KyrVector3f origin{kThreadOrigins[j][0] * o, 0.0f, kThreadOrigins[j][1] * o};
        for (int32_t i = 0; i < flare_count; ++i) {
            // Three numbers are drawn per flare, in the order x, y, b, and that order is part of
            // the pattern. A scaled value of 0.25 with radius 8 gives 0.25 · 16 − 8 = −4. Changing
            // the number of threads leaves the earlier threads as they were, while changing the
            // number of flares shifts the numbers that later threads get.
            float x = float(shared_random::next()) * radius * 2.0f * kKyrRandomScale - radius;
            float y = float(shared_random::next()) * radius * 2.0f * kKyrRandomScale - radius;
            const float b = float(shared_random::next()) * length * kKyrRandomScale;
            // The sway is up to one unit whatever the radius. In y, neighbouring flares move in
            // opposition: at t = 0 flare 0 gets +1 and flare 1 gets −1.
            x += std::sin(b + t);
            y += std::cos(float(i) * kPi + t);
            const float z = FlarePlace(b, t, speed, length);
            // The flare's place as a fraction of the stream picks the time in each track: z = 3 of
            // length 10 gives 0.3, which in a track from 0 to 2 is time 0.6. Negative places are
            // clamped to the start. DrawEffect rejects a zero length, so the division holds.
            const float u = std::clamp(z / length, 0.0f, 1.0f);
            for (KyrController* track : tracks)
                if (track) track->Update(track->GetMinTime() + (track->GetMaxTime() - track->GetMinTime()) * u);

            // The scales, colour factor and alpha are read only after the tracks were updated, so
            // that what a track writes applies to this flare. The spread scales the sway too, but
            // not the thread's origin.
            const KyrVector3f p{origin.x + x * spread_scale, origin.y + y * spread_scale, origin.z + z};
            const float rgba[4] = {base.r * color_factor.r, base.g * color_factor.g, base.b * color_factor.b, alpha};
            const KyrVector3f r = right * (hx * width_scale);
            const KyrVector3f v = up * (hy * height_scale);
            out = WriteFlareVertex(out, 0, 0, rgba, normal, p - r - v);
            out = WriteFlareVertex(out, 1, 0, rgba, normal, p + r - v);
            out = WriteFlareVertex(out, 1, 1, rgba, normal, p + r + v);
            out = WriteFlareVertex(out, 0, 1, rgba, normal, p - r + v);
        }
    }
    return thread_count * flare_count * 4;
}

bool KyrEffectStream::DrawEffect() {
    KyrSpatial* target = GetTarget();
    KyrEffectDrawApi* api = KyrEffectDrawApi::Get();
    // Tested before the attributes are pushed, so an early return leaves nothing to pop.
    if (length == 0.0f || !target || !api) return false;
    api->PushAttrib(KyrEffectDrawApi::kEnableBit | KyrEffectDrawApi::kLightingBit | KyrEffectDrawApi::kLineBit);
    const KyrCameraFrame frame = CurrentCameraFrame(*api, angle);
    // The cast relies on the MATERIAL slot holding a KyrMaterialState; a target without one gets
    // white.
    const auto* material = static_cast<const KyrMaterialState*>(target->GetState(KyrRenderState::MATERIAL));
    const KyrColorRGB base = material ? material->diffuse : KyrColorRGB{1.0f, 1.0f, 1.0f};
    // Lets the vertex colours stand in for the material's ambient and diffuse colours under
    // lighting; PopAttrib undoes it.
    api->Enable(KyrEffectDrawApi::kColorMaterial);
    api->ColorMaterial(KyrEffectDrawApi::kFrontAndBack, KyrEffectDrawApi::kAmbientAndDiffuse);
    // Must come before data() is read below, since reserving space may move the vertices.
    const int32_t count = GenerateFlares(frame.right, frame.up, frame.normal, base);
    api->DrawInterleaved(KyrEffectDrawApi::kT2fC4fN3fV3f, KyrEffectDrawApi::kQuads, vertices_.data(), count);
    api->PopAttrib();
    return true;
}

}  // namespace vistrada
