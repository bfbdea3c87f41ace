/*
 * Draws crossed quads at the distinct vertex positions of the target mesh. DrawEffect calls
 * Generate, which runs Build on its first call only and then rewrites the whole vertex buffer from
 * the mesh's current positions and normals. Build fixes the spike list, the smooth normals and the
 * buffer size together, so vertices added to the mesh later get no spikes. One field table is
 * behind property registration, loading, saving, disk size and the string tree, so a change to a
 * row reaches all of them.
 */
#include "scene/effects/surfaces/kyr_effect_spikes.h"

#include <algorithm>

#include "base/string_format.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/effects/billboards/kyr_billboard_quads.h"
#include "scene/effects/kyr_effect_draw_api.h"
#include "scene/geometry/kyr_tri_mesh.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrEffectSpikes, KyrEffectState);
KYR_STREAMED_CLASS(KyrEffectSpikes);
KYR_FIELD_TABLE(KyrEffectSpikes);

#define SPIKES_BLADE(blade, member) KYR_FIELD_ADDRESS(KyrEffectSpikes, blade.member)

KyrFieldTable KyrEffectSpikes::Fields() {
    using T = KyrFieldType;
    static const KyrField fields[] = {
        {"A size x =", "a_size_x", T::kFloat, SPIKES_BLADE(a, size_x), 10240},
        {"A size y =", "a_size_y", T::kFloat, SPIKES_BLADE(a, size_y), 10241},
        {"A flip x =", "a_flip_x", T::kBool, SPIKES_BLADE(a, flip_x), 10242},
        {"A flip y =", "a_flip_y", T::kBool, SPIKES_BLADE(a, flip_y), 10243},
        {"B size x =", "b_size_x", T::kFloat, SPIKES_BLADE(b, size_x), 10244},
        {"B size y =", "b_size_y", T::kFloat, SPIKES_BLADE(b, size_y), 10245},
        {"B flip x =", "b_flip_x", T::kBool, SPIKES_BLADE(b, flip_x), 10246},
        {"B flip y =", "b_flip_y", T::kBool, SPIKES_BLADE(b, flip_y), 10247},
        {"C size x =", "c_size_x", T::kFloat, SPIKES_BLADE(c, size_x), 10248},
        {"C size y =", "c_size_y", T::kFloat, SPIKES_BLADE(c, size_y), 10249},
        {"C flip x =", "c_flip_x", T::kBool, SPIKES_BLADE(c, flip_x), 10250},
        {"C flip y =", "c_flip_y", T::kBool, SPIKES_BLADE(c, flip_y), 10251},
        {"angle =", "angle", T::kFloat, KYR_FIELD_ADDRESS(KyrEffectSpikes, angle), 10252},
        {"smooth normals =", "smooth_normals", T::kBool, KYR_FIELD_ADDRESS(KyrEffectSpikes, smooth_normals), 10253},
    };
    return fields;
}

#undef SPIKES_BLADE

KyrEffectSpikes::KyrEffectSpikes() { AddFieldProperties(*this, Fields()); }

void KyrEffectSpikes::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrEffectState::Load(stream, link);
    LoadFields(*this, Fields(), stream);
}

void KyrEffectSpikes::Save(KyrStream& stream) {
    KyrEffectState::Save(stream);
    SaveFields(*this, Fields(), stream);
}

namespace {

// Make is handed this function together with the spikes type, and the cast relies on that pairing.
// The count line reads 0 until the first Generate.
std::unique_ptr<KyrStringTree> BuildSpikesTree(const KyrObject& object) {
    const auto& spikes = static_cast<const KyrEffectSpikes&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrEffectSpikesType, object));
    tree->Append(TreeLine("spikes count =", int32_t(spikes.Spikes().size())));
    AppendFieldLines(*tree, object, KyrEffectSpikes::Fields());
    // The qualified name bypasses virtual dispatch. A plain call would land in
    // KyrEffectSpikes::BuildStringTree, which hands this same builder to Make again.
    tree->AppendChild(object.KyrObject::BuildStringTree(false));
    return tree;
}

}  // namespace

std::unique_ptr<KyrStringTree> KyrEffectSpikes::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildSpikesTree, kKyrEffectSpikesType);
}

// Only the size this class adds to its base is counted here, as the base call accounts for its own
// part. Capacity is used for the spikes because clear() keeps the allocation.
int32_t KyrEffectSpikes::MemoryUsed() const {
    return KyrEffectState::MemoryUsed() + static_cast<int32_t>(sizeof(KyrEffectSpikes) - sizeof(KyrEffectState)) +
           int32_t(spikes_.capacity() * sizeof(Spike) + vertices_.Bytes());
}

int32_t KyrEffectSpikes::DiskUsed() const { return KyrEffectState::DiskUsed() + FieldsDiskSize(*this, Fields()); }

// ---- Building ----

namespace {

// Normal i of the mesh, or zero when the mesh has none for it.
KyrVector3f NormalOf(const KyrTriMesh& mesh, int32_t i) {
    const KyrSmartVector3fDataContainer* normals = mesh.GetNormals();
    return normals && i < normals->GetQuantity() ? normals->Elements()[size_t(i)] : KyrVector3f{};
}

}  // namespace

// Groups the vertices by position and makes one spike for each group, in the order of firsts, so
// that a group number is also an index into spikes_.
void KyrEffectSpikes::Build(const KyrTriMesh& mesh) {
    const int32_t count = UsableVertexCount(mesh);
    std::vector<int32_t> firsts;
    std::vector<int32_t> group_of_vertex;
    // With a count of zero the vertex container is not dereferenced.
    DistinctPositions(count > 0 ? mesh.GetVertices()->Elements().data() : nullptr, count, firsts, &group_of_vertex);
    spikes_.clear();
    spikes_.reserve(firsts.size());
    for (const int32_t first : firsts) spikes_.push_back({first, {}});
    // Normals (1,0,0) and (0,1,0) at one position sum to (1,1,0), which the next loop scales to
    // about (0.71, 0.71, 0).
    for (int32_t i = 0; i < count; ++i) spikes_[size_t(group_of_vertex[size_t(i)])].smooth_normal += NormalOf(mesh, i);
    for (Spike& spike : spikes_) {
        const float length = spike.smooth_normal.Length();
        // Normals that cancel out leave a sum near zero, which stays as it is rather than being
        // divided by its tiny length.
        if (length > 1e-6f) spike.smooth_normal = spike.smooth_normal * (1.0f / length);
    }
    // Set whether or not the reservation works, so a failure is not retried at every draw. The
    // spike list is emptied instead, and Generate then returns 0.
    built_ = true;
    // Each spike takes 12 × 8 = 96 floats. Generate writes without a bounds check and relies on
    // this size.
    if (!vertices_.Reserve(spikes_.size() * kVerticesPerSpike * kFloatsPerVertex, "KyrEffectSpikes")) spikes_.clear();
}

// ---- Generating ----

namespace {

// One quad: corners centre − h1·e1 − h2·e2, + −, + +, − +, all with the
// normal, texture coordinates flipped as the blade says.
float* WriteBlade(float* out, const KyrEffectSpikes::Blade& blade, const KyrVector3f& centre, const KyrVector3f& e1,
                  const KyrVector3f& e2, const KyrVector3f& normal) {
    // The sizes are full extents, so a size of 5 reaches 2.5 to either side of the centre.
    const float h1 = blade.size_x * 0.5f;
    const float h2 = blade.size_y * 0.5f;
    const float s0 = blade.flip_x ? 1.0f : 0.0f, s1 = 1.0f - s0;
    const float t0 = blade.flip_y ? 1.0f : 0.0f, t1 = 1.0f - t0;
    // The corners run round the edge of the quad; swapping two neighbours would make it cross
    // itself.
    const struct {
        float s, t, k1, k2;
    } corners[4] = {{s0, t0, -1, -1}, {s1, t0, 1, -1}, {s1, t1, 1, 1}, {s0, t1, -1, 1}};
    for (const auto& corner : corners) {
        const KyrVector3f p = centre + e1 * (corner.k1 * h1) + e2 * (corner.k2 * h2);
        // This order has to match the kT2fN3fV3f layout named in DrawEffect.
        const float vertex[KyrEffectSpikes::kFloatsPerVertex] = {corner.s, corner.t, normal.x, normal.y, normal.z, p.x, p.y, p.z};
        out = std::copy_n(vertex, KyrEffectSpikes::kFloatsPerVertex, out);
    }
    return out;
}

}  // namespace

int32_t KyrEffectSpikes::Generate(const KyrTriMesh& mesh) {
    if (!built_) Build(mesh);
    const int32_t usable = UsableVertexCount(mesh);
    const KyrHalfTurn turn(angle);  // the same turn for every spike
    float* out = vertices_.data();
    for (const Spike& spike : spikes_) {
        // The spike list may be older than the mesh's present vertex count. Writing zeros keeps
        // every spike at 96 floats, so the returned count stays right.
        if (spike.vertex >= usable) {
            out = std::fill_n(out, kVerticesPerSpike * kFloatsPerVertex, 0.0f);
            continue;
        }
        const KyrVector3f p = mesh.GetVertices()->Elements()[size_t(spike.vertex)];
        const KyrVector3f n = smooth_normals ? spike.smooth_normal : NormalOf(mesh, spike.vertex);
        // This vector is perpendicular to n, since n.x·n.y − n.y·n.x = 0, and lies in the xy
        // plane. It vanishes when n points along z, and the x axis then takes its place. For n =
        // (0,1,0), u is (1,0,0) and v becomes (0,0,1).
        KyrVector3f u{n.y, -n.x, 0.0f};
        const float u_length = u.Length();
        u = u_length <= kKyrTinyLength ? KyrVector3f{1.0f, 0.0f, 0.0f} : u * (1.0f / u_length);
        if (angle != 0.0f) u = RotatedAbout(u, n, turn);
        // Taken after the turn so that v follows u. A zero normal gives a zero v, and all three
        // quads then have no area.
        const KyrVector3f v = NormalisedOrZero(u.Cross(n));
        // All three quads are centred on the vertex, so half of b and c lies behind the surface.
        // Along the normal runs size_x for b but size_y for c, and both extents scale with the
        // length of n.
        out = WriteBlade(out, a, p, u, v, n);
        out = WriteBlade(out, b, p, n, v, u);
        out = WriteBlade(out, c, p, u, n, v);
    }
    return int32_t(spikes_.size()) * kVerticesPerSpike;
}

bool KyrEffectSpikes::DrawEffect() {
    const auto* mesh = KyrCast<KyrTriMesh>(GetTarget());
    KyrEffectDrawApi* api = KyrEffectDrawApi::Get();
    if (!mesh || !api) return true;
    const int32_t count = Generate(*mesh);
    api->DrawInterleaved(KyrEffectDrawApi::kT2fN3fV3f, KyrEffectDrawApi::kQuads, vertices_.data(), count);
    return true;
}

}  // namespace vistrada
