// KyrSpatial: the base of everything that has a place in the scene.
//
// A spatial carries its local transform in two layers: the node transform,
// which its children inherit, and an offset transform that applies to its own
// content only (its geometry, its camera or light). Each update composes
//   world        = parent.world · T(translate) · R(rotate) · ScaleAxis(scale, scale rotation)
//   offset world = world · (the same for the offset layer)
// so an offset never reaches the children. It also carries a bound, the render
// states attached at this level (at most one per type), a chain of effect
// states, the visible and force-cull flags and a plain pointer to its parent.
//
// Sections: construction | stream | update passes | drawing | render states |
// effects | fields
#pragma once

#include <cfloat>
#include <vector>

#include "scene/core/kyr_math.h"
#include "scene/core/kyr_object.h"
#include "scene/states/kyr_render_state.h"

namespace vistrada {

class KyrEffectState;
class KyrRenderer;

KYR_DECLARE_TYPE(KyrSpatial);

class KyrSpatial : public KyrObject {
public:
    // Property ids of the animatable fields.
    static constexpr uint32_t kPropertyLocalTranslate = 1025;       // KyrVector3f
    static constexpr uint32_t kPropertyLocalRotate = 1026;          // KyrQuaternion
    static constexpr uint32_t kPropertyLocalScale = 1027;           // KyrVector3f
    static constexpr uint32_t kPropertyLocalScaleRotation = 1028;   // KyrQuaternion
    static constexpr uint32_t kPropertyVisible = 1029;              // boolean byte

    ~KyrSpatial() override;

    static const KyrTypeRecord& ClassType() { return kKyrSpatialType; }

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrSpatialType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Link(KyrStream& stream, KyrStreamLink& link) override;
    bool Register(KyrStream& stream) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    int32_t PublishHost(HostContext* context) override;
    KyrObject* FindByName(const char* name) override;
    void FindAllByName(const char* name, std::vector<KyrObject*>& found) override;

    // ---- Operations added by KyrSpatial, in slot order ----
    virtual void RunPreprocess(float time);
    virtual void RunPostprocess(float time);
    virtual void Pick(const KyrVector3f& origin, const KyrVector3f& direction, std::vector<KyrSpatial*>& results);
    virtual void Draw(KyrRenderer& renderer) = 0;
    virtual void DrawEffects(KyrRenderer& renderer);
    virtual void UpdateWorldData(float time);
    virtual void UpdateWorldBound() = 0;
    virtual void UpdateRenderState(KyrStateStack& stack) = 0;

    // ---- Update passes ----
    // UpdateWorldData, then UpdateWorldBound; the initiator also carries the
    // new bound up to the root.
    void UpdateGeometricState(float time, bool initiator);
    void PropagateBoundToRoot();
    // Without a stack: a fresh one holding the states of every spatial from
    // the root down to this one. With a stack: this spatial's states pushed
    // onto it. Either way the subtree resolves its effective states.
    void UpdateRenderStates(KyrStateStack* stack = nullptr);

    // ---- Drawing ----
    // Nothing when force-culled or without a current camera; otherwise Draw
    // when visible, with the camera's plane state saved around it.
    void OnDraw(KyrRenderer& renderer);

    // ---- Render states ----
    // Replaces the state of the same type and hands it back, or adds the
    // state at the front and hands back none.
    KyrRef<KyrRenderState> SetState(KyrRenderState* state);
    KyrRenderState* GetState(int32_t type) const;
    KyrRef<KyrRenderState> RemoveState(int32_t type);
    // The attached states in list order (empty entries are skipped).
    template <class F>
    void ForEachState(F&& f) const {
        for (const auto& state : states_)
            if (state) f(state.Get());
    }
    int32_t GetStateCount() const;

    // ---- Effects ----
    // Refuses an effect that already has a target; appends it at the end of
    // the chain and makes this spatial its target.
    bool AttachEffect(KyrEffectState* effect);
    bool RemoveEffect(KyrEffectState* effect);
    KyrEffectState* GetEffects() const;

    // ---- Fields ----
    KyrSpatial* GetParent() const { return parent_; }
    KyrTransformLayer& Local() { return local_; }
    const KyrTransformLayer& Local() const { return local_; }
    KyrTransformLayer& Offset() { return offset_; }
    const KyrTransformLayer& Offset() const { return offset_; }
    bool IsVisible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible; }
    bool IsForceCulled() const { return force_cull_; }
    void SetForceCull(bool force_cull) { force_cull_ = force_cull; }
    const KyrMatrix4& GetWorld() const { return world_; }
    const KyrMatrix4& GetOffsetWorld() const { return offset_identity_ ? world_ : extra_->offset_world; }
    const KyrSphere& GetNodeBound() const { return node_bound_; }
    void SetNodeBound(const KyrSphere& bound) { node_bound_ = bound; }
    float GetUpdateTime() const { return update_time_; }

    // The classic world triple (rotation, translation, uniform scale): the
    // stored one once something wrote it (a billboard), otherwise taken from
    // the world matrix (largest column length as the scale).
    void GetWorldTriple(KyrMatrix3& rotate, KyrVector3f& translate, float& scale) const;
    void SetWorldTriple(const KyrMatrix3& rotate, const KyrVector3f& translate, float scale);

    static std::unique_ptr<KyrStringTree> BuildSpatialTree(const KyrObject& object);

protected:
    KyrSpatial();
    // Steps 5 and 6 of UpdateWorldData: world and offset world.
    void UpdateWorldTransforms();
    // Sets the world matrix directly (the billboard's), then the offset world.
    void SetWorld(const KyrMatrix4& world);
    void UpdateOffsetWorld();

    KyrSpatial* parent_ = nullptr;

private:
    friend class KyrNode;
    friend class KyrStream;

    // The fields of a world-data update sit together, so that updating a
    // large tree touches few cache lines per spatial.
    bool visible_ = true;
    bool force_cull_ = false;
    bool offset_identity_ = true;
    float update_time_ = FLT_MAX;
    KyrRef<KyrEffectState> effects_;
    std::vector<KyrRef<KyrRenderState>> states_;
    KyrTransformLayer local_;
    KyrTransformLayer offset_;
    KyrMatrix4 world_;
    KyrSphere node_bound_;

    // What few spatials need, made when first needed: the offset world of a
    // spatial with an offset, and the classic world triple once written.
    struct Extra {
        KyrMatrix4 offset_world;
        KyrMatrix3 world_rotate;
        KyrVector3f world_translate;
        float world_scale = 1.0f;
        bool world_triple_written = false;
    };
    Extra& GetExtra();
    std::unique_ptr<Extra> extra_;
};

}  // namespace vistrada
