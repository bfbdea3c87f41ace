/*
 * Picks one child per draw by its distance from the camera. Load and SetModelDistance fill the
 * model-space ranges and keep the world-space arrays at matching lengths. Draw then refreshes the
 * world data, scales and squares the ranges, sets the active child and leaves the drawing to the
 * switch node. UpdateWorldData records the time that the next Draw uses.
 */
#include "scene/nodes/kyr_dlod_node.h"

#include <algorithm>

#include "scene/cameras/kyr_camera.h"
#include "scene/core/kyr_renderer.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/core/kyr_factory_registry.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrDlodNode, KyrSwitchNode);
KYR_STREAMED_CLASS(KyrDlodNode);

// Reads in the order Save writes: the centre, then each list with its own count. The squared world
// ranges are not streamed; they start at zero and Draw computes them.
void KyrDlodNode::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrSwitchNode::Load(stream, link);  // node fields, active child
    model_center_ = stream.ReadVector3();
    model_min_.resize(size_t(stream.ReadCount(4)));
    for (float& d : model_min_) d = stream.ReadFloat();
    model_max_.resize(size_t(stream.ReadCount(4)));
    for (float& d : model_max_) d = stream.ReadFloat();
    world_min_squared_.assign(model_min_.size(), 0.0f);
    world_max_squared_.assign(model_max_.size(), 0.0f);
}

void KyrDlodNode::Save(KyrStream& stream) {
    KyrSwitchNode::Save(stream);
    stream.WriteVector3(model_center_);
    stream.WriteInt(static_cast<int32_t>(model_min_.size()));
    for (const float d : model_min_) stream.WriteFloat(d);
    stream.WriteInt(static_cast<int32_t>(model_max_.size()));
    for (const float d : model_max_) stream.WriteFloat(d);
}

std::unique_ptr<KyrStringTree> KyrDlodNode::BuildDlodNodeTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrDlodNode&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrDlodNodeType, object));
    tree->Append(TreeLine("model center =", FormatVector(self.model_center_)));
    tree->Append(TreeLine("world center =", FormatVector(self.world_center_)));
    // The longer list sets the number of rows, and a missing bound prints as 0.
    for (size_t i = 0; i < std::max(self.model_min_.size(), self.model_max_.size()); ++i) {
        const float lo = i < self.model_min_.size() ? self.model_min_[i] : 0.0f;
        const float hi = i < self.model_max_.size() ? self.model_max_[i] : 0.0f;
        tree->Append(TreeLine(("range " + std::to_string(i) + " =").c_str(),
                              "[" + FormatFloat(lo) + ", " + FormatFloat(hi) + ")"));
    }
    tree->AppendChild(self.KyrSwitchNode::BuildStringTree(false));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrDlodNode::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildDlodNodeTree, kKyrDlodNodeType);
}

int32_t KyrDlodNode::MemoryUsed() const {
    // Capacity, not size, because reserved floats take memory too.
    const size_t arrays = model_min_.capacity() + model_max_.capacity() + world_min_squared_.capacity() +
                          world_max_squared_.capacity();
    return KyrSwitchNode::MemoryUsed() + static_cast<int32_t>(sizeof(KyrDlodNode) - sizeof(KyrSwitchNode)) +
           static_cast<int32_t>(arrays * sizeof(float));
}

int32_t KyrDlodNode::DiskUsed() const {
    // The centre takes 12 bytes, each count 4 and each float 4: three ranges add 12 + 4 + 12 + 4 +
    // 12 = 44 bytes to the switch node's size.
    return KyrSwitchNode::DiskUsed() + 12 + 4 + 4 * static_cast<int32_t>(model_min_.size()) + 4 +
           4 * static_cast<int32_t>(model_max_.size());
}

void KyrDlodNode::SetModelDistance(int32_t index, float minimum, float maximum) {
    if (index < 0) return;
    const size_t i = size_t(index);
    // Skipped indices get the range [0, 0), which no distance satisfies: setting index 2 on empty
    // lists leaves children 0 and 1 unselectable until they get ranges.
    if (model_min_.size() <= i) model_min_.resize(i + 1, 0.0f);
    if (model_max_.size() <= i) model_max_.resize(i + 1, 0.0f);
    model_min_[i] = minimum;
    model_max_[i] = maximum;
    // Draw writes the world arrays by the same indices, so their lengths must follow.
    world_min_squared_.resize(model_min_.size(), 0.0f);
    world_max_squared_.resize(model_max_.size(), 0.0f);
}

void KyrDlodNode::UpdateWorldData(float time) {
    stored_time_ = time;
    UpdateWorldBound();
}

void KyrDlodNode::Draw(KyrRenderer& renderer) {
    // The qualified call bypasses this class's own UpdateWorldData, which would not update the
    // children.
    KyrNode::UpdateWorldData(stored_time_);
    KyrMatrix3 rotate;
    KyrVector3f translate;
    float scale;
    GetWorldTriple(rotate, translate, scale);
    world_center_ = translate + scale * (rotate * model_center_);
    // Children without a complete range are never chosen.
    const size_t ranges = std::min({size_t(GetQuantity()), model_min_.size(), model_max_.size()});
    for (size_t i = 0; i < ranges; ++i) {
        // Comparing squares saves a square root. With range [10, 50) and scale 2 the squares are
        // 400 and 10000, so distance 20 matches and 100 does not.
        const float lo = model_min_[i] * scale;
        const float hi = model_max_[i] * scale;
        world_min_squared_[i] = lo * lo;
        world_max_squared_[i] = hi * hi;
    }
    // Cleared first, so that nothing is drawn without a camera or a matching range. Where ranges
    // overlap, the lowest index wins.
    active_child_ = -1;
    KyrCamera* camera = renderer.GetCamera();
    if (GetQuantity() > 0 && camera) {
        const float distance_squared = (world_center_ - camera->GetLocation()).SquaredLength();
        for (size_t i = 0; i < ranges; ++i) {
            if (world_min_squared_[i] <= distance_squared && distance_squared < world_max_squared_[i]) {
                active_child_ = static_cast<int32_t>(i);
                break;
            }
        }
    }
    KyrSwitchNode::Draw(renderer);
}

}  // namespace vistrada
