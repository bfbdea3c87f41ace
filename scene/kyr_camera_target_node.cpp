/*
 * Implements a tree node that refers to a camera and passes it the node's world as its target
 * after each update. It moves the target and never the camera's location, so a separate node can
 * place the same camera. In the stream the camera is a single link ID after the KyrNode data,
 * queued by Load and resolved by Link once the object can be looked up.
 */
#include "scene/kyr_camera_target_node.h"

#include "scene/kyr_camera.h"
#include "scene/kyr_stream.h"
#include "scene/kyr_string_tree.h"

namespace vistrada {

KyrCameraTargetNode::KyrCameraTargetNode() = default;

KyrCameraTargetNode::KyrCameraTargetNode(KyrCamera* camera) : camera_(camera) {}

KyrCameraTargetNode::~KyrCameraTargetNode() = default;

void KyrCameraTargetNode::SetCamera(KyrCamera* camera) { camera_ = camera; }

void KyrCameraTargetNode::Load(KyrStream& stream, KyrStreamLink& link) {
    // The base reads first, matching the order in which Save writes.
    KyrNode::Load(stream, link);
    stream.QueueLinkId(link, stream.ReadUInt());
}

void KyrCameraTargetNode::Link(KyrStream& stream, KyrStreamLink& link) {
    KyrNode::Link(stream, link);
    stream.LinkReference(link, camera_);
}

bool KyrCameraTargetNode::Register(KyrStream& stream) {
    if (!KyrNode::Register(stream)) return false;
    if (camera_) camera_->Register(stream);
    return true;
}

void KyrCameraTargetNode::Save(KyrStream& stream) {
    KyrNode::Save(stream);
    // Written even without a camera, since Load reads an ID in every case.
    stream.WriteLink(camera_.Get());
}

std::unique_ptr<KyrStringTree> KyrCameraTargetNode::BuildCameraTargetNodeTree(const KyrObject& object) {
    // An unchecked cast: the caller must pass a KyrCameraTargetNode.
    const auto& self = static_cast<const KyrCameraTargetNode&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrCameraTargetNodeType, object));
    tree->AppendChild(self.KyrNode::BuildStringTree(false));
    if (self.camera_) tree->AppendChild(self.camera_->BuildStringTree(false));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrCameraTargetNode::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildCameraTargetNodeTree, kKyrCameraTargetNodeType);
}

int32_t KyrCameraTargetNode::MemoryUsed() const {
    // Counts the bytes this class adds to KyrNode, not the camera it refers to.
    return KyrNode::MemoryUsed() + static_cast<int32_t>(sizeof(KyrCameraTargetNode) - sizeof(KyrNode));
}

int32_t KyrCameraTargetNode::DiskUsed() const { return KyrNode::DiskUsed() + 4; }

KyrObject* KyrCameraTargetNode::FindByName(const char* name) {
    if (KyrObject* found = KyrNode::FindByName(name)) return found;
    return camera_ ? camera_->FindByName(name) : nullptr;
}

void KyrCameraTargetNode::FindAllByName(const char* name, std::vector<KyrObject*>& found) {
    // Both searches append to the same list, the node's matches before the camera's.
    KyrNode::FindAllByName(name, found);
    if (camera_) camera_->FindAllByName(name, found);
}

void KyrCameraTargetNode::UpdateWorldData(float time) {
    KyrNode::UpdateWorldData(time);
    // A FREE camera also takes the target, up and left from this, but keeps its direction.
    if (camera_) camera_->SetTargetFromMatrix(GetWorld());
}

}  // namespace vistrada
