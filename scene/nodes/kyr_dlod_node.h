// KyrDlodNode: a switch node whose active child is chosen at draw time by the
// camera's distance from the node's centre, one distance range per child.
//
// Its UpdateWorldData only stores the time (and the bound); the node's world
// data and its children's are updated when it is drawn, with that time.
#pragma once

#include <vector>

#include "scene/nodes/kyr_switch_node.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrDlodNode);

class KyrDlodNode : public KyrSwitchNode {
public:
    KyrDlodNode() = default;
    KyrDlodNode(int32_t quantity, int32_t grow_by) : KyrSwitchNode(quantity, grow_by) {}

    static const KyrTypeRecord& ClassType() { return kKyrDlodNodeType; }

    const KyrTypeRecord& GetType() const override { return kKyrDlodNodeType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    void Draw(KyrRenderer& renderer) override;
    void UpdateWorldData(float time) override;

    const KyrVector3f& GetModelCenter() const { return model_center_; }
    void SetModelCenter(const KyrVector3f& center) { model_center_ = center; }
    // The distance range [minimum, maximum) of child `index`.
    void SetModelDistance(int32_t index, float minimum, float maximum);
    const KyrVector3f& GetWorldCenter() const { return world_center_; }

    static std::unique_ptr<KyrStringTree> BuildDlodNodeTree(const KyrObject& object);

private:
    float stored_time_ = -3.4028235e38f;
    KyrVector3f model_center_;
    std::vector<float> model_min_;
    std::vector<float> model_max_;
    std::vector<float> world_min_squared_;
    std::vector<float> world_max_squared_;
    KyrVector3f world_center_;
};

}  // namespace vistrada
