/*
 * Builds three meshes under one root and attaches procedural effects with small, fixed settings.
 * The quad carries seven effects on real vertices, while "balls" and "stream" have no vertices and
 * serve only to hold one effect each. Mesh makes all three, and the returned reference keeps the
 * graph alive.
 */
#include "tests/support/effect_scene.h"

#include "scene/effects/billboards/kyr_effect_billboard.h"
#include "scene/effects/billboards/kyr_effect_billboard_with_trail.h"
#include "scene/effects/billboards/kyr_effect_stream.h"
#include "scene/effects/curves/kyr_effect_tcb_curve_field.h"
#include "scene/effects/curves/kyr_effect_tcb_curve_morph.h"
#include "scene/effects/surfaces/kyr_effect_metaballs.h"
#include "scene/effects/surfaces/kyr_effect_spikes.h"
#include "scene/effects/textures/kyr_effect_tex_displacement.h"
#include "scene/effects/textures/kyr_effect_tex_transformer.h"
#include "scene/geometry/kyr_tri_mesh.h"

namespace vistrada::testing {

namespace {

KyrTriMesh* Mesh(const char* name, std::vector<KyrVector3f> positions) {
    // Counted before the positions are moved into their container.
    const auto count = int32_t(positions.size());
    auto* mesh = new KyrTriMesh();
    mesh->SetName(name);
    mesh->SetData(count, new KyrSmartVector3fDataContainer(std::move(positions)),
                  new KyrSmartVector3fDataContainer(std::vector<KyrVector3f>(size_t(count), {0, 0, 1})), nullptr);
    // Only the quad has four vertices; the empty meshes get no triangles. Corners listed
    // counter-clockwise become triangles that run clockwise seen from +z.
    if (count == 4) mesh->SetTriangles(2, new KyrSmartIntDataContainer({0, 2, 1, 0, 3, 2}));
    return mesh;
}

}  // namespace

KyrRef<KyrNode> MakeEffectScene() {
    KyrRef<KyrNode> root = new KyrNode();
    root->SetName("effects");

    KyrTriMesh* quad = Mesh("quad", {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}});
    quad->AttachEffect(new KyrEffectSpikes());
    quad->AttachEffect(new KyrEffectBillboard());
    auto* trail = new KyrEffectBillboardWithTrail();
    trail->point_source = KyrEffectBillboardWithTrail::kMeshVertices;
    trail->offset_type = 13;
    quad->AttachEffect(trail);
    auto* field = new KyrEffectTCBCurveField();
    field->curve_mode = KyrTCBCurveBundle::kOwnAnchors;
    // As many curves as the quad has vertices.
    field->curve_count = 4;
    field->key_count = 3;
    field->samples = 8;
    quad->AttachEffect(field);
    auto* morph = new KyrEffectTCBCurveMorph();
    morph->morph_position = 1.5f;
    quad->AttachEffect(morph);
    auto* grid = new KyrEffectTexDisplacement();
    grid->cells_x = grid->cells_y = 8;
    quad->AttachEffect(grid);
    quad->AttachEffect(new KyrEffectTexTransformer());
    root->AttachChild(quad);

    KyrTriMesh* holder = Mesh("balls", {});
    auto* balls = new KyrEffectMetaballs();
    // The limit and the resolution in use are set to the same grid.
    balls->max_resolution = balls->resolution = {12, 12, 12};
    // Overwrites the first two entries in place, so the array must already hold at least two.
    balls->balls[0] = {1, 20.0f, {0, 0}, {-10, 0, 0}};
    balls->balls[1] = {1, 15.0f, {0, 0}, {12, 5, 0}};
    holder->AttachEffect(balls);
    root->AttachChild(holder);

    KyrTriMesh* flow = Mesh("stream", {});
    auto* stream = new KyrEffectStream();
    stream->threads = 2;
    stream->flares = 10;
    flow->AttachEffect(stream);
    root->AttachChild(flow);
    return root;
}

}  // namespace vistrada::testing
