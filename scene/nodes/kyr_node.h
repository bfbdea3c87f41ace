// KyrNode: a spatial that groups child spatials.
//
// The children sit in an array of slots that may be empty. Attaching a child
// takes the first empty slot, or grows the array by `grow by` slots when it is
// full. The node holds its children by counted reference; each child points
// back at its parent with a plain pointer.
#pragma once

#include "scene/core/kyr_spatial.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrNode);

class KyrNode : public KyrSpatial {
public:
    // One slot, growing by one: what a stream creates.
    KyrNode() : KyrNode(1, 1) {}
    KyrNode(int32_t quantity, int32_t grow_by);
    ~KyrNode() override;

    static const KyrTypeRecord& ClassType() { return kKyrNodeType; }

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrNodeType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Link(KyrStream& stream, KyrStreamLink& link) override;
    bool Register(KyrStream& stream) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    KyrObject* FindByName(const char* name) override;
    void FindAllByName(const char* name, std::vector<KyrObject*>& found) override;

    // ---- KyrSpatial operations ----
    void RunPreprocess(float time) override;
    void RunPostprocess(float time) override;
    void Pick(const KyrVector3f& origin, const KyrVector3f& direction, std::vector<KyrSpatial*>& results) override;
    void Draw(KyrRenderer& renderer) override;
    void UpdateWorldData(float time) override;
    void UpdateWorldBound() override;
    void UpdateRenderState(KyrStateStack& stack) override;

    // ---- Children ----
    // Makes the node the child's parent (the child is not detached from a
    // previous parent) and returns its slot; -1 for no child.
    int32_t AttachChild(KyrSpatial* child);
    // Empties the child's slot and returns it, or -1.
    int32_t DetachChild(KyrSpatial* child);
    KyrRef<KyrSpatial> DetachChildAt(int32_t index);
    // Below the quantity replaces the slot; at or beyond it grows the array to
    // index + grow by. Returns the previous child.
    KyrRef<KyrSpatial> SetChild(int32_t index, KyrSpatial* child);
    KyrSpatial* GetChild(int32_t index) const;

    int32_t GetQuantity() const { return static_cast<int32_t>(children_.size()); }
    int32_t GetUsed() const { return used_; }
    int32_t GetGrowBy() const { return grow_by_; }

    static std::unique_ptr<KyrStringTree> BuildNodeTree(const KyrObject& object);

protected:
    // Grows the array to `quantity` slots (never shrinks it).
    void Grow(size_t quantity);
    void UpdateChildren(float time);

    std::vector<KyrRef<KyrSpatial>> children_;
    int32_t grow_by_;
    int32_t used_ = 0;
};

}  // namespace vistrada
