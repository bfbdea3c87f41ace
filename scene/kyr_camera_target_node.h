// KyrCameraTargetNode: a node that aims a camera: after each world-data update
// the camera's target follows the node's world.
#pragma once

#include "scene/kyr_camera.h"
#include "scene/kyr_node.h"

namespace vistrada {

class KyrCameraTargetNode : public KyrNode {
public:
    KyrCameraTargetNode();
    // Stores the reference; the camera's target changes at the first UpdateWorldData, not here.
    explicit KyrCameraTargetNode(KyrCamera* camera);
    ~KyrCameraTargetNode() override;

    static const KyrTypeRecord& ClassType() { return kKyrCameraTargetNodeType; }

    const KyrTypeRecord& GetType() const override { return kKyrCameraTargetNodeType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Link(KyrStream& stream, KyrStreamLink& link) override;
    bool Register(KyrStream& stream) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    KyrObject* FindByName(const char* name) override;
    void FindAllByName(const char* name, std::vector<KyrObject*>& found) override;
    // Runs the KyrNode update before it reads the world matrix, so the target matches the node's
    // new position.
    void UpdateWorldData(float time) override;

    KyrCamera* GetCamera() const { return camera_.Get(); }
    // Null detaches the camera, which keeps the last target it was given.
    void SetCamera(KyrCamera* camera);

    static std::unique_ptr<KyrStringTree> BuildCameraTargetNodeTree(const KyrObject& object);

private:
    // A counterpart to KyrCameraNode's reference: both nodes can refer to one camera, one for its
    // place and one for its aim.
    KyrRef<KyrCamera> camera_;
};

}  // namespace vistrada
