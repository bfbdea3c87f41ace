/*
 * Redraws the target mesh between two matching loops over the texture units. The first loop pushes
 * the texture matrices and notes which units had texturing on; the second pops the matrices and
 * turns that texturing back on. PublishEffect supplies the unit count that bounds both loops.
 */
#include "scene/effects/textures/kyr_effect_tex_transformer.h"

#include <algorithm>

#include "scene/core/kyr_factory_registry.h"
#include "scene/effects/kyr_effect_draw_api.h"
#include "scene/effects/kyr_effect_model.h"
#include "scene/geometry/kyr_tri_mesh.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrEffectTexTransformer, KyrEffectState);
KYR_STREAMED_CLASS(KyrEffectTexTransformer);
KYR_FIELD_TABLE(KyrEffectTexTransformer);

namespace {
using Transformer = KyrEffectTexTransformer;
}

KyrFieldTable KyrEffectTexTransformer::Fields() {
    using T = KyrFieldType;
    static const KyrField fields[] = {
        {nullptr, "transform_order", T::kInt, KYR_FIELD_ADDRESS(Transformer, transform_order), 10240},
        {nullptr, "matrix_unit", T::kInt, KYR_FIELD_ADDRESS(Transformer, matrix_unit), 10241},
        {nullptr, "enabled_unit", T::kInt, KYR_FIELD_ADDRESS(Transformer, enabled_unit), 10242},
        {nullptr, "translate_x", T::kFloat, KYR_FIELD_ADDRESS(Transformer, translate.x), 10243},
        {nullptr, "translate_y", T::kFloat, KYR_FIELD_ADDRESS(Transformer, translate.y), 10244},
        {nullptr, "translate_z", T::kFloat, KYR_FIELD_ADDRESS(Transformer, translate.z), 10245},
        {nullptr, "rotate_x", T::kFloat, KYR_FIELD_ADDRESS(Transformer, rotate.x), 10246},
        {nullptr, "rotate_y", T::kFloat, KYR_FIELD_ADDRESS(Transformer, rotate.y), 10247},
        {nullptr, "rotate_z", T::kFloat, KYR_FIELD_ADDRESS(Transformer, rotate.z), 10248},
        {nullptr, "scale_x", T::kFloat, KYR_FIELD_ADDRESS(Transformer, scale.x), 10249},
        {nullptr, "scale_y", T::kFloat, KYR_FIELD_ADDRESS(Transformer, scale.y), 10250},
        {nullptr, "scale_z", T::kFloat, KYR_FIELD_ADDRESS(Transformer, scale.z), 10251},
    };
    return fields;
}

KyrEffectTexTransformer::KyrEffectTexTransformer() { AddFieldProperties(*this, Fields()); }

std::unique_ptr<KyrStringTree> KyrEffectTexTransformer::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildEffectStateTree, kKyrEffectTexTransformerType);
}

// The class adds no heap storage, so only its extra object size is counted.
int32_t KyrEffectTexTransformer::MemoryUsed() const {
    return KyrEffectState::MemoryUsed() + static_cast<int32_t>(sizeof(Transformer) - sizeof(KyrEffectState));
}

bool KyrEffectTexTransformer::PublishEffect() {
    // The upper bound keeps unit indices inside was_textured, which has kMaxUnits entries. Without
    // a draw API the count stays as it was.
    if (KyrEffectDrawApi* api = KyrEffectDrawApi::Get())
        unit_count_ = std::clamp(api->TextureUnitLimit(), 1, kMaxUnits);
    return true;
}

// ---- Drawing ----

void KyrEffectTexTransformer::LoadTextureMatrix(KyrEffectDrawApi& api) const {
    // Works on the currently selected unit and leaves its push open, so the caller must pop once
    // for each call.
    api.MatrixMode(KyrEffectDrawApi::kTexture);
    api.PushMatrix();
    // The new matrix replaces the unit's existing one instead of adding to it.
    api.LoadIdentity();
    const auto t = [&] { api.Translate(translate.x, translate.y, translate.z); };
    const auto r = [&] {
        api.Rotate(rotate.x, 1, 0, 0);
        api.Rotate(rotate.y, 0, 1, 0);
        api.Rotate(rotate.z, 0, 0, 1);
    };
    const auto s = [&] { api.Scale(scale.x, scale.y, scale.z); };
    // Each call multiplies on the right, so the last one acts first on a coordinate. With no
    // rotation, scale 2 and translation 0.5, order 0 takes 0.25 to 0.25 · 2 + 0.5 = 1, while order
    // 5 takes it to (0.25 + 0.5) · 2 = 1.5.
    switch (transform_order) {
        case 0: t(), r(), s(); break;
        case 1: r(), t(), s(); break;
        case 2: t(), s(), r(); break;
        case 3: r(), s(), t(); break;
        case 4: s(), t(), r(); break;
        case 5: s(), r(), t(); break;
        default: break;  // the identity
    }
}

bool KyrEffectTexTransformer::DrawEffect() {
    KyrEffectDrawApi* api = KyrEffectDrawApi::Get();
    if (!api) return true;
    const bool switches_units = unit_count_ >= 2;
    // Both loops must use this same test, or pushes and pops would not pair up. A matrix_unit of 3
    // selects unit 2; a value beyond the unit count selects none.
    const auto owns_matrix = [&](int32_t unit) { return matrix_unit == 0 || unit == matrix_unit - 1; };
    bool was_textured[kMaxUnits] = {};
    for (int32_t unit = 0; unit < unit_count_; ++unit) {
        if (switches_units) api->ActiveTexture(unit);
        if (owns_matrix(unit)) LoadTextureMatrix(*api);
        // Has to be read before the next line can switch texturing off.
        was_textured[unit] = api->IsEnabled(KyrEffectDrawApi::kTexture2D);
        // This only switches units off: the chosen unit is not turned on if it was off before.
        if (enabled_unit != 0 && unit != enabled_unit - 1) api->Disable(KyrEffectDrawApi::kTexture2D);
    }
    // Without a triangle mesh nothing is drawn, but the second loop still restores the units.
    if (auto* mesh = KyrCast<KyrTriMesh>(GetTarget())) KyrEffectModel::DrawMeshTriangles(*mesh, *api);
    for (int32_t unit = 0; unit < unit_count_; ++unit) {
        if (switches_units) api->ActiveTexture(unit);
        if (owns_matrix(unit)) {
            // PopMatrix acts on the stack of the current mode, so the texture stack is selected
            // again first.
            api->MatrixMode(KyrEffectDrawApi::kTexture);
            api->PopMatrix();
        }
        if (was_textured[unit]) api->Enable(KyrEffectDrawApi::kTexture2D);
    }
    // The renderer pops the model matrix next, and selects units from 0.
    api->MatrixMode(KyrEffectDrawApi::kModelView);
    if (switches_units) api->ActiveTexture(0);
    return true;
}

}  // namespace vistrada
