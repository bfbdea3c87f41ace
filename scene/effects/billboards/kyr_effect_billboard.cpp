/*
 * Draws camera-facing quads at points taken from the target mesh, and keeps three fields that one
 * table describes. The first draw with a mesh builds the points; that draw and later ones refill
 * the quads from the current vertex positions and view before drawing. Load and Save walk the same
 * table after the base class's data, so a change to its order changes the stream layout.
 */
#include "scene/effects/billboards/kyr_effect_billboard.h"

#include "scene/core/kyr_factory_registry.h"
#include "scene/effects/kyr_effect_draw_api.h"
#include "scene/geometry/kyr_tri_mesh.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrEffectBillboard, KyrEffectState);
KYR_STREAMED_CLASS(KyrEffectBillboard);
KYR_FIELD_TABLE(KyrEffectBillboard);

KyrFieldTable KyrEffectBillboard::Fields() {
    static const KyrField fields[] = {
        {"size x =", "size_x", KyrFieldType::kFloat, KYR_FIELD_ADDRESS(KyrEffectBillboard, size_x), 10240},
        {"size y =", "size_y", KyrFieldType::kFloat, KYR_FIELD_ADDRESS(KyrEffectBillboard, size_y), 10241},
        {"angle =", "angle", KyrFieldType::kFloat, KYR_FIELD_ADDRESS(KyrEffectBillboard, angle), 10242},
    };
    return fields;
}

KyrEffectBillboard::KyrEffectBillboard() { AddFieldProperties(*this, Fields()); }

void KyrEffectBillboard::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrEffectState::Load(stream, link);
    LoadFields(*this, Fields(), stream);
}

void KyrEffectBillboard::Save(KyrStream& stream) {
    KyrEffectState::Save(stream);
    SaveFields(*this, Fields(), stream);
}

std::unique_ptr<KyrStringTree> KyrEffectBillboard::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildFieldEffectTree<KyrEffectBillboard>, kKyrEffectBillboardType);
}

int32_t KyrEffectBillboard::MemoryUsed() const {
    return KyrEffectState::MemoryUsed() +
           static_cast<int32_t>(sizeof(KyrEffectBillboard) - sizeof(KyrEffectState)) + quads_.MemoryUsed();
}

int32_t KyrEffectBillboard::DiskUsed() const { return KyrEffectState::DiskUsed() + FieldsDiskSize(*this, Fields()); }

// ---- Drawing ----

bool KyrEffectBillboard::DrawEffect() {
    auto* mesh = KyrCast<KyrTriMesh>(GetTarget());
    KyrEffectDrawApi* api = KyrEffectDrawApi::Get();
    if (mesh && api) {
        // Built once: a vertex added or moved apart from its twin later gets no point of its own.
        if (!quads_.HasQuadBuffer()) quads_.BuildFromVertices(*mesh);
        // The fill takes half sizes: a size of 100 reaches 50 to either side of the point.
        quads_.Fill(*mesh, CurrentCameraFrame(*api, angle), size_x * 0.5f, size_y * 0.5f);
    }
    // Outside the mesh test, so without a mesh the quads last filled are drawn again.
    if (api) quads_.Draw(*api);
    return true;
}

}  // namespace vistrada
