// KyrCameraNode: a node that places a camera: after each world-data update the
// camera's frame follows the node's offset world.
#pragma once

#include "scene/kyr_camera.h"
#include "scene/kyr_node.h"

namespace vistrada {

class KyrCameraNode : public KyrNode {
public:
    KyrCameraNode();
    // The camera gets no frame here; it receives one at the first UpdateWorldData.
    explicit KyrCameraNode(KyrCamera* camera);
    ~KyrCameraNode() override;

    static const KyrTypeRecord& ClassType() { return kKyrCameraNodeType; }

    const KyrTypeRecord& GetType() const override { return kKyrCameraNodeType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Link(KyrStream& stream, KyrStreamLink& link) override;
    bool Register(KyrStream& stream) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    KyrObject* FindByName(const char* name) override;
    void FindAllByName(const char* name, std::vector<KyrObject*>& found) override;
    void UpdateWorldData(float time) override;

    KyrCamera* GetCamera() const { return camera_.Get(); }
    // Replaces the reference without touching either camera's frame; the new camera is placed at
    // the next update.
    void SetCamera(KyrCamera* camera);

    // Static so that its address can be passed to KyrStringTree::Make; the object must be a
    // KyrCameraNode.
    static std::unique_ptr<KyrStringTree> BuildCameraNodeTree(const KyrObject& object);

private:
    // May be null: the node then behaves as a plain KyrNode, but still saves a link.
    KyrRef<KyrCamera> camera_;
};

}  // namespace vistrada
