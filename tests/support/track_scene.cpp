/*
 * Builds an animated scene and a morphing mesh of any size for tests that need many kinds of
 * track. Small helpers set up a track and fill in its keys, others attach finished sets of tracks
 * to a light and a cube, and MakeTrackedScene joins these with an alpha state, a node turned by
 * Euler angles and a morphing mesh under one root. A track's key kind has to be set before keys
 * are added, because the kind is passed along with each key.
 */
#include "tests/support/track_scene.h"

#include <vector>

#include "scene/animation/kyr_color_rgb_rada_controller.h"
#include "scene/animation/kyr_euler_rada_controller.h"
#include "scene/animation/kyr_float_rada_controller.h"
#include "scene/animation/kyr_int_rada_controller.h"
#include "scene/animation/kyr_ivector3_rada_controller.h"
#include "scene/animation/kyr_morph_rada_controller.h"
#include "scene/animation/kyr_quaternion_rada_controller.h"
#include "scene/animation/kyr_vector2_rada_controller.h"
#include "scene/animation/kyr_vector3_rada_controller.h"
#include "scene/effects/kyr_effect_model.h"
#include "scene/geometry/kyr_smart_data_container.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "scene/lights/kyr_point_light.h"
#include "scene/nodes/kyr_node.h"
#include "scene/states/kyr_alpha_state.h"
#include "scene/states/kyr_light_state.h"
#include "tests/support/scene_fixture.h"

namespace vistrada::testing {

namespace {

// Applies the settings the tracks here have in common and returns the same pointer, so that a
// track can be created and configured in one expression.
template <class Track>
Track* Linked(Track* track, const char* name, int32_t param_id, int32_t key_kind) {
    track->SetName(name);
    track->SetParamID(param_id);
    track->SetKeyKind(key_kind);
    track->SetHostLinked(true);
    return track;
}

KyrRadaRawKey Key(float time, float a, float b = 0, float c = 0, float d = 0) {
    KyrRadaRawKey key;
    key.time = time;
    key.values[0] = a, key.values[1] = b, key.values[2] = c, key.values[3] = d;
    key.tcb[2] = 0.25f;  // some tension for smooth keys
    key.flags = time > 0.9f ? KyrRadaRawKeys::kHoldsNextSegment : 0;
    key.out_tangent[0] = 0.5f;
    return key;
}

template <class Track>
void AddKeys(Track* track, std::initializer_list<KyrRadaRawKey> keys) {
    for (const KyrRadaRawKey& key : keys) track->RawKeys().Add(track->GetKeyKind(), key);
}

void AnimateLight(KyrPointLight& light) {
    auto* power = Linked(new KyrFloatRadaController(), "power", 1130, 3);
    AddKeys(power, {Key(0, 0.2f), Key(1, 1.0f), Key(2, 0.5f)});
    power->SetORT(1, 2);
    // Called once the keys at 0, 1 and 2 are in place; keys added later would not be taken into
    // account.
    power->ComputeTimeRange();
    light.AttachController(power);
    auto* colour = Linked(new KyrColorRGBRadaController(), "colour", 1125, 2);
    // The second colour has components of 1.5 and -0.2, which lie outside 0 to 1 on purpose of
    // coverage: consumers of this track meet values beyond the displayable range.
    AddKeys(colour, {Key(0, 1, 0, 0, 1), Key(1, 0, 1.5f, -0.2f, 1)});
    light.AttachController(colour);
}

void AnimateCube(KyrTriMesh& cube) {
    auto* move = Linked(new KyrVector3RadaController(), "move", 1025, 1);
    AddKeys(move, {Key(0, 0, 0, 0), Key(1, 1, 2, 3)});
    cube.AttachController(move);
    auto* shown = Linked(new KyrIntRadaController(), "shown", 1029, 0);
    shown->SetUnit(KyrIntRadaController::kBooleanUnit);
    // As a boolean this is on from time 0 and off from 1.5.
    AddKeys(shown, {Key(0, 1), Key(1.5f, 0)});
    cube.AttachController(shown);
    auto* turn = Linked(new KyrQuaternionRadaController(), "turn", 1026, 2);
    turn->SetORT(0, 3);
    // Quaternion keys have their own layout, so they are set as a whole list and not through
    // AddKeys. Each rotation has unit length; for the last one, 4 × 0.5² = 1.
    turn->SetRawKeys({{0.0f, {1, 0, 0, 0}, 0, 0.1f, 0.2f, 0.3f, 0.1f, -0.2f},
                      {1.0f, {0, 0, 1, 0}, 1, 0, 0, 0, 0, 0},
                      {2.0f, {0.5f, 0.5f, 0.5f, 0.5f}, 0, 0.6f, 0.7f, 0, 0, 0}});
    cube.AttachController(turn);
    auto* scale = Linked(new KyrIVector3RadaController(), "scale", 1027, 1);
    cube.AttachController(scale);
    // Creates the per-axis tracks that GetSubTrack returns below, so it has to come before the
    // loop. The axes then end at 1.5, 2.5 and 3.5, which makes a mix-up of axes visible.
    scale->AddComponentTracks();
    for (int axis = 0; axis < 3; ++axis)
        AddKeys(static_cast<KyrFloatRadaController*>(scale->GetSubTrack(axis)), {Key(0, 1), Key(1, 1.5f + axis)});
    auto* unknown = Linked(new KyrVector2RadaController(), "nothing", 4242, 1);
    AddKeys(unknown, {Key(0, 1, 2)});
    cube.AttachController(unknown);
}

}  // namespace

KyrTriMesh* MakeMorphingMesh(int vertices, int targets, KyrMorphRadaController** track) {
    // Lays the vertices out in two rows, with a height that repeats every seven vertices. Vertex 5
    // lands at (2, 1, 5 × lift) and vertex 7 is back at height 0; a lift of 0 gives the flat base
    // shape.
    auto shape = [&](float lift) {
        std::vector<KyrVector3f> points;
        for (int v = 0; v < vertices; ++v) points.push_back({float(v / 2), float(v % 2), lift * float(v % 7)});
        return points;
    };
    auto* mesh = new KyrTriMesh();
    mesh->SetName("morph");
    mesh->SetData(vertices, new KyrSmartVector3fDataContainer(shape(0.0f)),
                  new KyrSmartVector3fDataContainer(std::vector<KyrVector3f>(size_t(vertices), {0, 0, 1})), nullptr);
    std::vector<uint32_t> strip;
    // Each vertex with its next two forms a triangle, so 12 vertices give 10 triangles and 30
    // indices. Fewer than three vertices give none.
    for (int v = 0; v + 2 < vertices; ++v) strip.insert(strip.end(), {uint32_t(v), uint32_t(v + 1), uint32_t(v + 2)});
    mesh->SetTriangles(int32_t(strip.size() / 3), new KyrSmartIntDataContainer(std::move(strip)));
    mesh->AttachEffect(new KyrEffectModel());
    auto* morph = Linked(new KyrMorphRadaController(), "blend", 0, 2);
    std::vector<KyrMorphRadaController::RawKey> keys;
    // Target t uses a lift of t + 1, so no target equals the flat base. Key t gives full weight to
    // target t alone: with three targets, the key at time 1 has weights 0, 1, 0. Each key needs
    // one weight per target.
    for (int t = 0; t < targets; ++t) {
        morph->AddTarget(new KyrSmartVector3fDataContainer(shape(float(t + 1))));
        KyrMorphRadaController::RawKey key;
        key.time = float(t);
        key.parameters[0] = 0.1f;       // tension
        key.parameters[4] = 0.5f;       // in, next
        key.parameters[5] = 0.5f;       // out, previous
        key.weights.assign(size_t(targets), 0.0f);
        key.weights[size_t(t)] = 1.0f;
        keys.push_back(key);
    }
    morph->SetRawKeys(std::move(keys));
    morph->ComputeTimeRange();
    mesh->AttachController(morph);
    // The caller may pass null if it doesn't need the track. The pointer handed out is a plain one
    // to the track attached to the mesh.
    if (track) *track = morph;
    return mesh;
}

KyrRef<KyrNode> MakeTrackedScene() {
    KyrRef<KyrNode> root = new KyrNode();
    root->SetName("tracked");
    auto* lamp = new KyrPointLight();
    lamp->SetName("lamp");
    AnimateLight(*lamp);
    auto* lights = new KyrLightState();
    lights->AttachLight(lamp);
    root->SetState(lights);
    auto* alpha = new KyrAlphaState();
    alpha->SetName("alpha");
    auto* func = Linked(new KyrIntRadaController(), "func", 1178, 1);
    func->SetUnit(KyrIntRadaController::kEnumerationUnit);
    func->AddLabel(4, "EQUAL");
    // Only the value 4 has a label, so the second key, 6, also covers a value without one.
    AddKeys(func, {Key(0, 4), Key(1, 6)});
    alpha->AttachController(func);
    root->SetState(alpha);

    KyrTriMesh* cube = MakeCube("cube");
    cube->AttachEffect(new KyrEffectModel());
    AnimateCube(*cube);
    root->AttachChild(cube);
    auto* euler_node = new KyrNode();
    euler_node->SetName("swivel");
    auto* euler = Linked(new KyrEulerRadaController(), "angles", 1026, 1);
    euler->SetAxisOrder(KyrEulerRadaController::kZYX);
    euler_node->AttachController(euler);
    euler->AddComponentTracks();
    for (int axis = 0; axis < 3; ++axis)
        AddKeys(static_cast<KyrFloatRadaController*>(euler->GetSubTrack(axis)), {Key(0, 0), Key(1, 0.5f * axis)});
    root->AttachChild(euler_node);
    // Twelve vertices and three targets give 10 triangles and keys at times 0, 1 and 2.
    root->AttachChild(MakeMorphingMesh(12, 3));
    return root;
}

}  // namespace vistrada::testing
