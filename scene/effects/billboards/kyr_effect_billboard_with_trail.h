// KyrEffectBillboardWithTrail: the camera-facing quads of the billboard,
// all displaced by one animated offset pattern, and a motion trail: line
// segments through the places its points had at earlier times, found by
// evaluating the scene again at those times.
//
// The trail's phase, speed and radius tracks (param IDs 10249 to 10251) are
// looked up on the target mesh, not on the effect. Once the trail is drawn
// the scene is brought back to the frame's time, so that what is drawn
// after it is drawn as the frame shows it. A trail holds at most
// kMaxTrailCount segments (each evaluates the scene once).
#pragma once

#include <vector>

#include "scene/effects/billboards/kyr_billboard_quads.h"
#include "scene/effects/kyr_effect_state.h"

namespace vistrada {

class KyrController;
class KyrSpatial;
class KyrTriMesh;

KYR_DECLARE_TYPE(KyrEffectBillboardWithTrail);

class KyrEffectBillboardWithTrail : public KyrEffectState {
public:
    enum PointSource : int32_t { kModelOrigin = 0, kMeshVertices = 1 };
    static constexpr int32_t kMaxTrailCount = 256;

    KyrEffectBillboardWithTrail();

    static const KyrTypeRecord& ClassType() { return kKyrEffectBillboardWithTrailType; }
    static KyrFieldTable Fields();

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrEffectBillboardWithTrailType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;

    // ---- KyrEffectState operations ----
    int32_t GetEffectType() const override { return 6; }
    // Returns at once while the trail evaluates the scene at earlier times.
    bool UpdateEffect(float time) override;
    bool DrawEffect() override;

    // The offset pattern `type` at angle `angle` and radius `radius`; reseeds
    // the shared generator with the angle truncated.
    static KyrVector3f Offset(int32_t type, float angle, float radius);

    const KyrBillboardQuads& Quads() const { return quads_; }
    float GetTime() const { return time_; }
    int32_t GetBuiltPointSource() const { return built_point_source_; }

    int32_t point_source = kModelOrigin;
    float size_x = 5.0f;
    float size_y = 5.0f;
    float angle = 0.0f;  // degrees about the view direction
    KyrColorRGB color{1.0f, 1.0f, 1.0f};
    float line_width = 1.0f;
    int32_t trail_count = 5;
    float trail_length = 1.0f;  // seconds
    int32_t offset_type = 0;
    float offset_phase = 0.0f;
    float offset_speed = 1.0f;
    float offset_radius = 10.0f;

private:
    void FillQuads(KyrTriMesh& mesh, const KyrCameraFrame& frame);
    void DrawTrail(KyrTriMesh& mesh);
    // The target and its ancestors brought to `time`, from the root down.
    void EvaluateSceneAt(KyrTriMesh& mesh, float time);
    void FindTracks(const KyrTriMesh& mesh);
    void UpdateTracks(float time);

    KyrBillboardQuads quads_;
    int32_t built_point_source_ = -1;
    float time_ = 0.0f;
    bool drawing_trail_ = false;
    KyrController* tracks_[3] = {};
    std::vector<KyrSpatial*> ancestors_;
};

}  // namespace vistrada
