/*
 * Draws camera-facing quads shifted by a common animated offset, with fading line segments that
 * trace where their points were before. UpdateEffect records the frame's time; DrawEffect rebuilds
 * the points if their source changed, fills the quads, draws the trail and then the quads. The
 * trail steps the target and its ancestors back through time, so the quads must be filled first
 * and the scene restored afterwards. A flag keeps the recorded time fixed while this goes on.
 */
#include "scene/effects/billboards/kyr_effect_billboard_with_trail.h"

#include <algorithm>

#include "base/shared_random.h"
#include "scene/animation/kyr_controller.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/effects/kyr_effect_draw_api.h"
#include "scene/geometry/kyr_tri_mesh.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrEffectBillboardWithTrail, KyrEffectState);
KYR_STREAMED_CLASS(KyrEffectBillboardWithTrail);
KYR_FIELD_TABLE(KyrEffectBillboardWithTrail);

namespace {
using Trail = KyrEffectBillboardWithTrail;
constexpr uint32_t kPhaseTrack = 10249;
// Phase, speed and radius, with the same ids as offset_phase, offset_speed and offset_radius in
// the field table; the two must stay in step.
constexpr uint32_t kTrackIds[3] = {kPhaseTrack, 10250, 10251};
// Parents walked to find the root: deeper than any scene a person makes.
constexpr size_t kMaxDepth = 4096;
}  // namespace

KyrFieldTable KyrEffectBillboardWithTrail::Fields() {
    using T = KyrFieldType;
    // Load, Save and DiskUsed all walk this table, so its order fixes the stream layout.
    static const KyrField fields[] = {
        {nullptr, "point_source", T::kInt, KYR_FIELD_ADDRESS(Trail, point_source), 10240},
        {nullptr, "size_x", T::kFloat, KYR_FIELD_ADDRESS(Trail, size_x), 10241},
        {nullptr, "size_y", T::kFloat, KYR_FIELD_ADDRESS(Trail, size_y), 10242},
        {nullptr, "angle", T::kFloat, KYR_FIELD_ADDRESS(Trail, angle), 10243},
        {nullptr, "color", T::kColor, KYR_FIELD_ADDRESS(Trail, color), 10244},
        {nullptr, "line_width", T::kFloat, KYR_FIELD_ADDRESS(Trail, line_width), 10245},
        {nullptr, "trail_count", T::kInt, KYR_FIELD_ADDRESS(Trail, trail_count), 10246},
        {nullptr, "trail_length", T::kFloat, KYR_FIELD_ADDRESS(Trail, trail_length), 10247},
        {nullptr, "offset_type", T::kInt, KYR_FIELD_ADDRESS(Trail, offset_type), 10248},
        {nullptr, "offset_phase", T::kFloat, KYR_FIELD_ADDRESS(Trail, offset_phase), 10249},
        {nullptr, "offset_speed", T::kFloat, KYR_FIELD_ADDRESS(Trail, offset_speed), 10250},
        {nullptr, "offset_radius", T::kFloat, KYR_FIELD_ADDRESS(Trail, offset_radius), 10251},
    };
    return fields;
}

KyrEffectBillboardWithTrail::KyrEffectBillboardWithTrail() { AddFieldProperties(*this, Fields()); }

void KyrEffectBillboardWithTrail::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrEffectState::Load(stream, link);
    LoadFields(*this, Fields(), stream);
}

void KyrEffectBillboardWithTrail::Save(KyrStream& stream) {
    KyrEffectState::Save(stream);
    SaveFields(*this, Fields(), stream);
}

std::unique_ptr<KyrStringTree> KyrEffectBillboardWithTrail::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildEffectStateTree, kKyrEffectBillboardWithTrailType);
}

// The base class counts its own part of the object, so only the difference in size is added, then
// the heap storage of the quads and of the ancestor list.
int32_t KyrEffectBillboardWithTrail::MemoryUsed() const {
    return KyrEffectState::MemoryUsed() + static_cast<int32_t>(sizeof(Trail) - sizeof(KyrEffectState)) +
           quads_.MemoryUsed() + int32_t(ancestors_.capacity() * sizeof(KyrSpatial*));
}

int32_t KyrEffectBillboardWithTrail::DiskUsed() const {
    return KyrEffectState::DiskUsed() + FieldsDiskSize(*this, Fields());
}

bool KyrEffectBillboardWithTrail::UpdateEffect(float time) {
    // Evaluating the scene at an earlier time can come back here; returning early keeps time_ at
    // the frame's time.
    if (drawing_trail_) return true;
    KyrEffectState::UpdateEffect(time);
    time_ = time;
    return true;
}

// ---- The offset pattern ----

KyrVector3f KyrEffectBillboardWithTrail::Offset(int32_t type, float a, float r) {
    // Truncating the angle makes a random offset hold until the angle passes the next whole
    // number: 3.2 and 3.9 both seed with 3 and give the same result. The trail relies on this to
    // find again the offset of an earlier time.
    shared_random::seed(uint32_t(TruncateToInt32(a)));
    // Centres the scaled random value on zero: 0.75 with r = 10 gives (0.75 − 0.5) · 10 · 2 = 5.
    auto random = [r] { return (float(shared_random::next()) * kKyrRandomScale - 0.5f) * r * 2.0f; };
    const float s = r * std::sin(a);
    const float c = r * std::cos(a);
    switch (type) {
        case 1: return {s, c, 0.0f};
        case 2: return {s, 0.0f, c};
        case 3: return {0.0f, s, c};
        case 4: return {s, 0.0f, 0.0f};
        case 5: return {0.0f, s, 0.0f};
        case 6: return {0.0f, 0.0f, s};
        default: break;
    }
    // Types outside 1 to 13, the default 0 among them, leave the points where they are.
    if (type < 7 || type > 13) return {};
    // The numbers are drawn one at a time and the first goes to the last axis in use: type 10 puts
    // r1 in y and r2 in x. Another order of draws would change the pattern for a given seed.
    const float r1 = random();
    switch (type) {
        case 7: return {r1, 0.0f, 0.0f};
        case 8: return {0.0f, r1, 0.0f};
        case 9: return {0.0f, 0.0f, r1};
        default: break;
    }
    const float r2 = random();
    switch (type) {
        case 10: return {r2, r1, 0.0f};
        case 11: return {r2, 0.0f, r1};
        case 12: return {0.0f, r2, r1};
        default: break;
    }
    const float r3 = random();
    return {r3, r2, r1};
}

// ---- Drawing ----

bool KyrEffectBillboardWithTrail::DrawEffect() {
    auto* mesh = KyrCast<KyrTriMesh>(GetTarget());
    KyrEffectDrawApi* api = KyrEffectDrawApi::Get();
    if (!api) return true;
    if (mesh) {
        // The built source starts at −1, so the first draw with a mesh builds the points for
        // either named source; later draws rebuild only after a change.
        if (point_source != built_point_source_) {
            if (point_source == kMeshVertices)
                quads_.BuildFromVertices(*mesh);
            else if (point_source == kModelOrigin)
                quads_.BuildAtOrigin();
            else
                quads_.RenewBuffer();  // any other source keeps the points it had
            built_point_source_ = point_source;
        }
        // Filled before the trail, while the mesh still stands at the frame's time; the buffer
        // then keeps those positions for the draw below.
        FillQuads(*mesh, CurrentCameraFrame(*api, angle));
        DrawTrail(*mesh);
    }
    quads_.Draw(*api);
    return true;
}

void KyrEffectBillboardWithTrail::FillQuads(KyrTriMesh& mesh, const KyrCameraFrame& frame) {
    FindTracks(mesh);
    const KyrVector3f offset = Offset(offset_type, time_ * offset_speed + offset_phase, offset_radius);
    quads_.Fill(mesh, frame, size_x * 0.5f, size_y * 0.5f, offset);
}

void KyrEffectBillboardWithTrail::FindTracks(const KyrTriMesh& mesh) {
    // Looked up afresh rather than kept between draws; an id without a track leaves null, which
    // UpdateTracks skips.
    for (int k = 0; k < 3; ++k) tracks_[k] = mesh.FindTrack(int32_t(kTrackIds[k]));
}

void KyrEffectBillboardWithTrail::UpdateTracks(float time) {
    for (KyrController* track : tracks_)
        if (track) track->Update(time);
}

void KyrEffectBillboardWithTrail::EvaluateSceneAt(KyrTriMesh& mesh, float time) {
    // The list is a member so that its storage is reused: this runs once per trail segment and
    // once more to restore the scene.
    ancestors_.clear();
    for (KyrSpatial* s = mesh.GetParent(); s && ancestors_.size() < kMaxDepth; s = s->GetParent())
        ancestors_.push_back(s);
    // From the root down: each node's update reaches its children as well.
    for (auto it = ancestors_.rbegin(); it != ancestors_.rend(); ++it) {
        (*it)->UpdateWorldData(time);
        (*it)->UpdateWorldBound();
    }
    // The mesh comes last, since its world transform builds on those of its ancestors.
    mesh.UpdateWorldData(time);
    mesh.UpdateWorldBound();
}

void KyrEffectBillboardWithTrail::DrawTrail(KyrTriMesh& mesh) {
    KyrEffectDrawApi& api = *KyrEffectDrawApi::Get();
    // A count below 1 returns before any draw state is pushed. The step below uses the capped
    // count, so a request for 1000 segments gives 256 that still span the full trail_length.
    const int32_t count = std::min(trail_count, kMaxTrailCount);
    if (count < 1) return;
    api.PushAttrib(KyrEffectDrawApi::kEnableBit | KyrEffectDrawApi::kLightingBit | KyrEffectDrawApi::kLineBit);
    // Must be set before the first evaluation at an earlier time, or UpdateEffect could overwrite
    // time_.
    drawing_trail_ = true;
    float model_view[16];
    api.GetModelView(model_view);
    const KyrVector3f normal = CameraFrameOf(model_view, 0.0f).normal;
    // The matrix below the model's is the view alone: the trail is drawn in
    // world coordinates.
    api.MatrixMode(KyrEffectDrawApi::kModelView);
    // The model's matrix, already saved in model_view, is dropped and the one below it copied in
    // its place. The stack keeps its depth, and LoadMatrix at the end overwrites only the copy.
    api.PopMatrix();
    api.PushMatrix();

    const float frame_time = time_;
    KyrMatrix4 previous = mesh.GetOffsetWorld();
    float t = frame_time;
    float previous_angle = t * offset_speed + offset_phase;
    float previous_radius = offset_radius;
    FindTracks(mesh);
    // With the defaults, 1 second in 5 segments steps by 0.2: from t = 10 the segments end at 9.8,
    // 9.6, 9.4, 9.2 and 9.0.
    const float step = trail_length / float(count);

    api.Enable(KyrEffectDrawApi::kColorMaterial);
    api.ColorMaterial(KyrEffectDrawApi::kFrontAndBack, KyrEffectDrawApi::kAmbientAndDiffuse);
    api.Disable(KyrEffectDrawApi::kTexture2D);
    api.LineWidth(line_width);
    api.Begin(KyrEffectDrawApi::kLines);
    api.Normal3f(normal.x, normal.y, normal.z);
    for (int32_t i = 0; i < count; ++i) {
        t -= step;
        EvaluateSceneAt(mesh, t);
        const KyrMatrix4 current = mesh.GetOffsetWorld();
        // Updated before phase, speed and radius are read, so that what a track writes counts for
        // this step.
        UpdateTracks(t);
        const float current_angle = t * offset_speed + offset_phase;
        const float current_radius = offset_radius;
        const KyrVector3f from = Offset(offset_type, previous_angle, previous_radius);
        const KyrVector3f to = Offset(offset_type, current_angle, current_radius);
        // Alpha falls with age but never reaches 0: five segments get 1, 0.8, 0.6, 0.4 and 0.2.
        api.Color4f(color.r, color.g, color.b, 1.0f - float(i) / float(count));
        for (int32_t k = 0; k < quads_.PointCount(); ++k) {
            KyrVector3f v;
            if (!quads_.PointPosition(mesh, k, v)) continue;
            // Both ends use the same model-space point v, read with the scene at t; they differ in
            // offset and world matrix. A vertex's own movement in model space therefore does not
            // stretch the segment.
            const KyrVector3f a = previous.TransformPoint(from + v);
            const KyrVector3f b = current.TransformPoint(to + v);
            api.Vertex3f(a.x, a.y, a.z);
            api.Vertex3f(b.x, b.y, b.z);
        }
        // This step's end becomes the next one's start, which joins the segments' matrices and
        // offsets into one path.
        previous = current;
        previous_angle = current_angle;
        previous_radius = current_radius;
    }
    api.End();
    api.LoadMatrix(model_view);
    api.PopAttrib();

    // Back to the frame's time for what is drawn after the trail.
    EvaluateSceneAt(mesh, frame_time);
    UpdateTracks(frame_time);
    // Cleared only once the scene is back at the frame's time, so the restoring pass is shielded
    // as well.
    drawing_trail_ = false;
}

}  // namespace vistrada
