/*
 * Gives a node a world transform that depends on the camera, so it can be settled only at draw
 * time. The update pass leaves the children alone; Draw works out the world, updates the children
 * from it and then draws them. Each draw starts again from the local and parent transforms, so
 * turns do not pile up.
 */
#include "scene/nodes/kyr_billboard_node.h"

#include <algorithm>
#include <cmath>

#include "scene/cameras/kyr_camera.h"
#include "scene/core/kyr_renderer.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/core/kyr_factory_registry.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrBillboardNode, KyrNode);
KYR_STREAMED_CLASS(KyrBillboardNode);

std::unique_ptr<KyrStringTree> KyrBillboardNode::BuildBillboardNodeTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrBillboardNode&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrBillboardNodeType, object));
    tree->AppendChild(self.KyrNode::BuildStringTree(false));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrBillboardNode::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildBillboardNodeTree, kKyrBillboardNodeType);
}

int32_t KyrBillboardNode::MemoryUsed() const {
    return KyrNode::MemoryUsed() + static_cast<int32_t>(sizeof(KyrBillboardNode) - sizeof(KyrNode));
}

void KyrBillboardNode::UpdateWorldData(float time) {
    // Draw has no time argument, so the children's later update depends on this value.
    stored_time_ = time;
    UpdateWorldBound();
}

void KyrBillboardNode::Draw(KyrRenderer& renderer) {
    const KyrTransformLayer& local = Local();
    const KyrMatrix3 local_rotate = KyrMatrix3::Rotation(local.rotate);
    // The world triple has room for one scale, so the largest component stands for all three: (1,
    // 2, 1) becomes 2.
    const float local_scale = std::max({local.scale.x, local.scale.y, local.scale.z});
    KyrMatrix3 rotate = local_rotate;
    KyrVector3f translate = local.translate;
    float scale = local_scale;
    if (parent_) {
        KyrMatrix3 parent_rotate;
        KyrVector3f parent_translate;
        float parent_scale;
        parent_->GetWorldTriple(parent_rotate, parent_translate, parent_scale);
        rotate = parent_rotate * local_rotate;
        // With an unrotated parent at (5, 0, 0) of scale 2, a local translate of (1, 0, 0) lands
        // at (7, 0, 0).
        translate = parent_translate + parent_scale * (parent_rotate * local.translate);
        scale = local_scale * parent_scale;
    }
    // The camera in model space; turn the model z axis towards it in the xz
    // plane.
    if (KyrCamera* camera = renderer.GetCamera(); camera && scale != 0.0f) {
        // The transpose undoes the rotation and the factor undoes the scale, hence the test for
        // zero above.
        const KyrVector3f direction = (rotate.Transpose() * (camera->GetLocation() - translate)) * (1.0f / scale);
        const float length_squared = direction.x * direction.x + direction.z * direction.z;
        // A camera almost straight above or below gives no heading, so the rotation is then left
        // unturned.
        if (length_squared >= 1.1920929e-7f && std::isfinite(length_squared)) {
            const float inverse_length = 1.0f / std::sqrt(length_squared);
            const float c = direction.z * inverse_length;
            const float s = direction.x * inverse_length;
            // For direction x = 3 and z = 4, c is 0.8 and s is 0.6, which sends the z axis to
            // (0.6, 0, 0.8). The y entries are not written and rely on a new matrix being the
            // identity.
            KyrMatrix3 turn;
            turn.m[0][0] = c;
            turn.m[0][2] = s;
            turn.m[2][0] = -s;
            turn.m[2][2] = c;
            // Multiplying on the right turns the model about its own y axis, before the node's
            // rotation applies.
            rotate = rotate * turn;
        }
    }
    // Both forms of the world must be set before the children are updated beneath it.
    SetWorldTriple(rotate, translate, scale);
    SetWorld(KyrMatrix4::FromTriple(rotate, translate, scale));
    UpdateChildren(stored_time_);
    KyrNode::Draw(renderer);
}

}  // namespace vistrada
