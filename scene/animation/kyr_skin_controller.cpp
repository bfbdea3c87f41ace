/*
 * Deforms a geometry's vertices by weighted bone matrices and carries the skin through the stream.
 * Load fills influences_ and queues the bones' link ids, which Link later resolves into bones_, so
 * the two arrays run in parallel once linking is done; SetBones installs the same pairing
 * directly. Both routes clear prepared_, which makes the next active Update call Prepare for the
 * rest pose and the influenced_ marks. Update then zeroes the positions, adds each bone's share
 * and places the remaining vertices from the rest pose.
 */
#include "scene/animation/kyr_skin_controller.h"

#include <algorithm>

#include "base/string_format.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/geometry/kyr_geometry.h"
#include "scene/nodes/kyr_node.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrSkinController, KyrController);
KYR_STREAMED_CLASS(KyrSkinController);

namespace {

// A bone's link and influence count, and an influence: vertex index, weight
// and offset.
constexpr size_t kBoneBytes = 4 + 4;
// These sizes serve both the bounds checks in Load and the sum in DiskUsed, so they must change
// together with what Save writes.
constexpr size_t kInfluenceBytes = 4 + 4 + 12;

// The comparison is exact: a bottom row that is off by rounding takes the dividing path in
// ProjectPoint instead.
bool IsAffine(const KyrMatrix4& m) {
    return m.m[3][0] == 0.0f && m.m[3][1] == 0.0f && m.m[3][2] == 0.0f && m.m[3][3] == 1.0f;
}

// M · (p, 1) brought back from homogeneous coordinates; (0, 0, 0) when its w
// is 0.
KyrVector3f ProjectPoint(const KyrMatrix4& m, const KyrVector3f& p) {
    const KyrVector3f q = m.TransformPoint(p);
    if (IsAffine(m)) return q;
    // With a bottom row of (0, 0, 1, 0) and p.z = 2, w is 2 and q is halved.
    const float w = m.m[3][0] * p.x + m.m[3][1] * p.y + m.m[3][2] * p.z + m.m[3][3];
    if (w == 0.0f) return {};
    return {q.x / w, q.y / w, q.z / w};
}

// The vertices the controlled geometry really holds.
int32_t HeldVertices(const KyrGeometry& geometry) {
    const KyrSmartVector3fDataContainer* positions = geometry.GetVertices();
    // A quantity of 100 over 80 stored positions gives 80; a negative quantity or a missing
    // container gives 0.
    return std::clamp(geometry.GetVertexQuantity(), 0, positions ? positions->GetQuantity() : 0);
}

}  // namespace

KyrSkinController::KyrSkinController() { SetMode(POSTPROCESS); }

// ---- Stream ----

void KyrSkinController::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrController::Load(stream, link);
    // Emptied before the counts are checked, so a rejected record leaves no bones from an earlier
    // skin.
    bones_.clear();
    influences_.clear();
    prepared_ = false;
    const int32_t bone_quantity = stream.ReadInt();
    // Dividing the bytes left avoids the overflow that multiplying a huge count could cause: 80
    // bytes admit at most 10 bones. The sign is tested first because the cast would turn a
    // negative count into a very large one.
    if (bone_quantity < 0 || size_t(bone_quantity) > stream.GetRemaining() / kBoneBytes) {
        stream.RejectRecord(string_printf("a skin of %d bones in a record that cannot hold them", int(bone_quantity)));
        return;
    }
    for (int32_t b = 0; b < bone_quantity; ++b) stream.QueueLinkId(link, stream.ReadUInt());
    std::vector<int32_t> counts(static_cast<size_t>(bone_quantity));
    for (int32_t& count : counts) count = stream.ReadInt();
    // Each bone's influences are allocated only once the record is known to
    // hold them, so the counts cannot ask for more than the bytes there are.
    influences_.resize(size_t(bone_quantity));
    for (size_t b = 0; b < counts.size(); ++b) {
        if (counts[b] < 0 || size_t(counts[b]) > stream.GetRemaining() / kInfluenceBytes) {
            stream.RejectRecord(string_printf("a skin bone with %d influences in a record that cannot hold them",
                                              int(counts[b])));
            // Lists already read are dropped too, so Link sizes bones_ to zero instead of keeping
            // half a skin.
            influences_.clear();
            return;
        }
        influences_[b].resize(size_t(counts[b]));
        for (Influence& influence : influences_[b]) {
            influence.vertex = stream.ReadInt();
            influence.weight = stream.ReadFloat();
            influence.offset = stream.ReadVector3();
        }
    }
}

void KyrSkinController::Link(KyrStream& stream, KyrStreamLink& link) {
    KyrController::Link(stream, link);
    // bones_ is still empty after Load; influences_ carries the bone count over to here, one
    // queued id per entry.
    bones_.resize(influences_.size());
    for (KyrNode*& bone : bones_) stream.LinkWeakPointer(link, bone);
}

bool KyrSkinController::Register(KyrStream& stream) {
    if (!KyrController::Register(stream)) return false;
    // Null bones are passed over here, but Save still writes a link for them, which keeps its
    // count and order whole.
    for (KyrNode* bone : bones_)
        if (bone) bone->Register(stream);
    return true;
}

void KyrSkinController::Save(KyrStream& stream) {
    KyrController::Save(stream);
    stream.WriteInt(GetBoneQuantity());
    for (const KyrNode* bone : bones_) stream.WriteLink(bone);
    // The counts form a block of their own between the links and the influences; Load reads the
    // blocks in this same order.
    for (int32_t b = 0; b < GetBoneQuantity(); ++b) stream.WriteInt(int32_t(GetInfluences(b).size()));
    for (int32_t b = 0; b < GetBoneQuantity(); ++b) {
        for (const Influence& influence : GetInfluences(b)) {
            stream.WriteInt(influence.vertex);
            stream.WriteFloat(influence.weight);
            stream.WriteVector3(influence.offset);
        }
    }
}

std::unique_ptr<KyrStringTree> KyrSkinController::BuildSkinTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrSkinController&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrSkinControllerType, object));
    tree->Append(string_printf("bone quantity = %d", int(self.GetBoneQuantity())));
    auto bones = std::make_unique<KyrStringTree>("bones");
    for (int32_t b = 0; b < self.GetBoneQuantity(); ++b) {
        const KyrNode* bone = self.GetBone(b);
        const char* name = bone && bone->GetName() ? bone->GetName() : "";
        bones->Append(string_printf("%d: %s (vertices influenced = %d)", int(b), name,
                                    int(self.GetInfluences(b).size())));
    }
    tree->AppendChild(std::move(bones));
    tree->AppendChild(BuildControllerTree(object));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrSkinController::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildSkinTree, kKyrSkinControllerType);
}

int32_t KyrSkinController::MemoryUsed() const {
    // Capacities are counted rather than sizes, since spare room is allocated memory too.
    size_t arrays = bones_.capacity() * sizeof(bones_[0]) + influences_.capacity() * sizeof(influences_[0]) +
                    influenced_.capacity() + rest_positions_.capacity() * sizeof(KyrVector3f);
    for (const auto& list : influences_) arrays += list.capacity() * sizeof(Influence);
    return KyrController::MemoryUsed() +
           static_cast<int32_t>(sizeof(KyrSkinController) - sizeof(KyrController) + arrays);
}

int32_t KyrSkinController::DiskUsed() const {
    size_t influences = 0;
    for (const auto& list : influences_) influences += list.size();
    // Two bones with 3 and 5 influences add 4 + 2 * 8 + 8 * 20 = 180 bytes to the base size.
    return KyrController::DiskUsed() + 4 + static_cast<int32_t>(influences_.size() * kBoneBytes +
                                                                 influences * kInfluenceBytes);
}

// ---- Bones ----

void KyrSkinController::SetBones(std::vector<KyrNode*> bones, std::vector<std::vector<Influence>> influences) {
    // Must come before bones is moved from, while its size still holds. Surplus lists are dropped.
    influences.resize(bones.size());
    bones_ = std::move(bones);
    influences_ = std::move(influences);
    prepared_ = false;
}

KyrNode* KyrSkinController::GetBone(int32_t bone) const {
    return bone >= 0 && bone < GetBoneQuantity() ? bones_[size_t(bone)] : nullptr;
}

const std::vector<KyrSkinController::Influence>& KyrSkinController::GetInfluences(int32_t bone) const {
    // The method returns a reference, so the empty answer needs storage that outlives the call.
    static const std::vector<Influence> kNone;
    return bone >= 0 && size_t(bone) < influences_.size() ? influences_[size_t(bone)] : kNone;
}

// ---- Update ----

void KyrSkinController::Prepare(int32_t vertex_count) {
    // Relies on Update having checked the object's type and on vertex_count not exceeding the
    // positions held; neither is tested again here.
    auto& geometry = static_cast<KyrGeometry&>(*GetObject());
    const std::vector<KyrVector3f>& positions = geometry.GetVertices()->Elements();
    rest_positions_.assign(positions.begin(), positions.begin() + vertex_count);
    influenced_.assign(size_t(vertex_count), 0);
    for (size_t b = 0; b < bones_.size(); ++b) {
        // Vertices named just by null bones stay unmarked and so follow the geometry's own world.
        // A weight of 0 on a present bone still marks its vertex.
        if (!bones_[b]) continue;
        for (const Influence& influence : influences_[b])
            if (influence.vertex >= 0 && influence.vertex < vertex_count) influenced_[size_t(influence.vertex)] = 1;
    }
    any_loose_ = std::find(influenced_.begin(), influenced_.end(), 0) != influenced_.end();
    prepared_ = true;
}

void KyrSkinController::AddBoneInfluences(const KyrMatrix4& world, const std::vector<Influence>& influences,
                                          std::vector<KyrVector3f>& positions, size_t vertex_count) const {
    // Tested once per bone, so the common affine case avoids repeating the check for each
    // influence.
    const bool affine = IsAffine(world);
    for (const Influence& influence : influences) {
        if (influence.vertex < 0 || size_t(influence.vertex) >= vertex_count) continue;
        const KyrVector3f p = affine ? world.TransformPoint(influence.offset) : ProjectPoint(world, influence.offset);
        // Accumulates, so the caller must have zeroed the positions: weights 0.25 and 0.75 on x
        // values 4 and 8 give 1 + 6 = 7.
        positions[size_t(influence.vertex)] += influence.weight * p;
    }
}

bool KyrSkinController::Update(float) {
    auto* geometry = KyrCast<KyrGeometry>(GetObject());
    if (!geometry) return false;
    geometry->draws_in_world = true;
    const int32_t held = HeldVertices(*geometry);
    if (!IsActive() || held == 0) return true;
    if (!prepared_) Prepare(held);
    // The positions may have been replaced since: only the vertices both
    // the rest pose and the geometry hold are written.
    std::vector<KyrVector3f>& positions = geometry->GetVertices()->Elements();
    // This also bounds the index into influenced_, which has the length of rest_positions_. If 100
    // vertices were captured and 80 are held now, 80 are written.
    const size_t skinned = std::min(size_t(held), rest_positions_.size());
    std::fill_n(positions.begin(), skinned, KyrVector3f{});
    for (size_t b = 0; b < bones_.size(); ++b)
        if (bones_[b]) AddBoneInfluences(bones_[b]->GetWorld(), influences_[b], positions, skinned);
    // Fully skinned meshes, the usual kind, skip the walk for loose vertices.
    if (any_loose_) {
        const KyrMatrix4& own_world = geometry->GetOffsetWorld();
        // Starts from the rest pose because positions was just zeroed, and because transforming
        // last frame's world positions again would compound the movement.
        for (size_t v = 0; v < skinned; ++v)
            if (!influenced_[v]) positions[v] = ProjectPoint(own_world, rest_positions_[v]);
    }
    // Normals and bound depend on the final positions, so they follow both passes.
    geometry->UpdateModelNormals();
    geometry->UpdateModelBound();
    return true;
}

}  // namespace vistrada
