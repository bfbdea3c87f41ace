// KyrSkinController: recomputes the vertex positions of a geometry from the
// world matrices of bone nodes and per-vertex influences, after the world
// transforms of the frame are known (its mode is POSTPROCESS from the start).
//
// On its first active update it captures the geometry's positions as the rest
// pose and marks the vertices some influence names. Each update then sums,
// per vertex, weight × (bone world · offset) over the influences naming it,
// and moves every vertex no influence names by the geometry's own offset
// world: all positions end up in world space, so the geometry is drawn with
// the identity (its draws-in-world flag).
//
// Influences whose vertex lies outside the geometry, and the influences of a
// bone that is missing (a link to nothing or to something not a node), are
// left out; nothing normalises the weights.
//
// The bones are not held: they live in the tree, often above the skinned
// geometry itself, and a counted reference would close a cycle. A bone
// must outlive the controller's use of it, as the controlled object must.
#pragma once

#include <vector>

#include "scene/animation/kyr_controller.h"
#include "scene/core/kyr_math.h"

namespace vistrada {

class KyrNode;

KYR_DECLARE_TYPE(KyrSkinController);

class KyrSkinController : public KyrController {
public:
    // One vertex a bone moves: its index, weight and place in the bone's
    // space.
    struct Influence {
        int32_t vertex = 0;
        float weight = 0.0f;
        KyrVector3f offset;
    };

    KyrSkinController();

    static const KyrTypeRecord& ClassType() { return kKyrSkinControllerType; }

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrSkinControllerType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Link(KyrStream& stream, KyrStreamLink& link) override;
    bool Register(KyrStream& stream) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;

    // ---- KyrController operations ----
    // Skins the controlled geometry; true once it is marked as drawn in
    // world space (whether or not it moved), false for anything else.
    bool Update(float time) override;

    // The bones and, per bone, its influences (the two lists of one length;
    // a shorter influence list gives the remaining bones none). The rest pose
    // is captured again at the next update.
    void SetBones(std::vector<KyrNode*> bones, std::vector<std::vector<Influence>> influences);
    int32_t GetBoneQuantity() const { return static_cast<int32_t>(bones_.size()); }
    KyrNode* GetBone(int32_t bone) const;
    const std::vector<Influence>& GetInfluences(int32_t bone) const;
    bool IsPrepared() const { return prepared_; }

    static std::unique_ptr<KyrStringTree> BuildSkinTree(const KyrObject& object);

private:
    // Captures the rest positions and marks the influenced vertices.
    void Prepare(int32_t vertex_count);
    void AddBoneInfluences(const KyrMatrix4& world, const std::vector<Influence>& influences,
                           std::vector<KyrVector3f>& positions, size_t vertex_count) const;

    std::vector<KyrNode*> bones_;
    std::vector<std::vector<Influence>> influences_;
    bool prepared_ = false;
    std::vector<uint8_t> influenced_;
    bool any_loose_ = false;  // some vertex no influence names
    std::vector<KyrVector3f> rest_positions_;
};

}  // namespace vistrada
