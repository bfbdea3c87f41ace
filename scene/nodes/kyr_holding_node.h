// KyrHoldingNode: a node that also holds one camera or light, the common part
// of the camera, camera target, light and light target nodes. The held object
// is streamed after the node fields as one link id, registered after the
// children and searched by name after them.
#pragma once

#include "scene/cameras/kyr_camera.h"
#include "scene/lights/kyr_light.h"
#include "scene/nodes/kyr_node.h"

namespace vistrada {

template <class Held>
class KyrHoldingNode : public KyrNode {
public:
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Link(KyrStream& stream, KyrStreamLink& link) override;
    bool Register(KyrStream& stream) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    KyrObject* FindByName(const char* name) override;
    void FindAllByName(const char* name, std::vector<KyrObject*>& found) override;

    static std::unique_ptr<KyrStringTree> BuildHoldingNodeTree(const KyrObject& object);

protected:
    KyrHoldingNode() = default;
    explicit KyrHoldingNode(Held* held) : held_(held) {}

    KyrRef<Held> held_;
};

extern template class KyrHoldingNode<KyrCamera>;
extern template class KyrHoldingNode<KyrLight>;

}  // namespace vistrada
