// KyrLightTargetNode: a node that aims a light: after each world-data update
// the light's target follows the node's world.
#pragma once

#include "scene/kyr_light.h"
#include "scene/kyr_node.h"

namespace vistrada {

class KyrLightTargetNode : public KyrNode {
public:
    KyrLightTargetNode();
    // Keeps the light without aiming it; SetTarget is first called by UpdateWorldData.
    explicit KyrLightTargetNode(KyrLight* light);
    ~KyrLightTargetNode() override;

    static const KyrTypeRecord& ClassType() { return kKyrLightTargetNodeType; }

    const KyrTypeRecord& GetType() const override { return kKyrLightTargetNodeType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Link(KyrStream& stream, KyrStreamLink& link) override;
    bool Register(KyrStream& stream) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    KyrObject* FindByName(const char* name) override;
    void FindAllByName(const char* name, std::vector<KyrObject*>& found) override;
    // The light's SetTarget runs on each call, even if the node has not moved.
    void UpdateWorldData(float time) override;

    KyrLight* GetLight() const { return light_.Get(); }
    // Accepts null, after which updates, searches and registration cover the node alone.
    void SetLight(KyrLight* light);

    // The callback behind BuildStringTree; it casts without a check, so pass only a
    // KyrLightTargetNode.
    static std::unique_ptr<KyrStringTree> BuildLightTargetNodeTree(const KyrObject& object);

private:
    // Null until a constructor, SetLight or Link supplies a light.
    KyrRef<KyrLight> light_;
};

}  // namespace vistrada
