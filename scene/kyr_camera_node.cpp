/*
 * Implements a tree node that refers to a camera and gives it the node's offset world after each
 * update. Loading takes two passes: Load reads the camera's link ID and queues it, and Link later
 * resolves it into the reference. Saving, registering, searching and updating run the KyrNode
 * version first and then go on to the camera, if there is one.
 */
#include "scene/kyr_camera_node.h"

#include "scene/kyr_camera.h"
#include "scene/kyr_stream.h"
#include "scene/kyr_string_tree.h"

namespace vistrada {

KyrCameraNode::KyrCameraNode() = default;

KyrCameraNode::KyrCameraNode(KyrCamera* camera) : camera_(camera) {}

KyrCameraNode::~KyrCameraNode() = default;

void KyrCameraNode::SetCamera(KyrCamera* camera) { camera_ = camera; }

void KyrCameraNode::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrNode::Load(stream, link);
    stream.QueueLinkId(link, stream.ReadUInt());
}

void KyrCameraNode::Link(KyrStream& stream, KyrStreamLink& link) {
    KyrNode::Link(stream, link);
    stream.LinkReference(link, camera_);
}

bool KyrCameraNode::Register(KyrStream& stream) {
    // When the base returns false, the camera is not registered either.
    if (!KyrNode::Register(stream)) return false;
    if (camera_) camera_->Register(stream);
    return true;
}

void KyrCameraNode::Save(KyrStream& stream) {
    KyrNode::Save(stream);
    stream.WriteLink(camera_.Get());
}

std::unique_ptr<KyrStringTree> KyrCameraNode::BuildCameraNodeTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrCameraNode&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrCameraNodeType, object));
    // The qualified call avoids virtual dispatch, which would lead back to this class's override.
    tree->AppendChild(self.KyrNode::BuildStringTree(false));
    if (self.camera_) tree->AppendChild(self.camera_->BuildStringTree(false));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrCameraNode::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildCameraNodeTree, kKyrCameraNodeType);
}

int32_t KyrCameraNode::MemoryUsed() const {
    return KyrNode::MemoryUsed() + static_cast<int32_t>(sizeof(KyrCameraNode) - sizeof(KyrNode));
}

// The 4 bytes are the camera's link ID.
int32_t KyrCameraNode::DiskUsed() const { return KyrNode::DiskUsed() + 4; }

KyrObject* KyrCameraNode::FindByName(const char* name) {
    // The node's own match wins; the camera is asked when there is none.
    if (KyrObject* found = KyrNode::FindByName(name)) return found;
    return camera_ ? camera_->FindByName(name) : nullptr;
}

void KyrCameraNode::FindAllByName(const char* name, std::vector<KyrObject*>& found) {
    KyrNode::FindAllByName(name, found);
    if (camera_) camera_->FindAllByName(name, found);
}

void KyrCameraNode::UpdateWorldData(float time) {
    // Must come first, because the offset world read below is taken after this update.
    KyrNode::UpdateWorldData(time);
    if (camera_) camera_->SetFrameFromMatrix(GetOffsetWorld());
}

}  // namespace vistrada
