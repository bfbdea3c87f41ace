/*
 * Builds one small scene graph in the z = 0 plane and returns it as a counted reference.
 * MakeDeformedScene creates the root, three helpers hang their geometry, nodes and controllers
 * under it, and a camera node is added last. The helpers share nothing but the root, and what they
 * make with new is handed straight to the graph.
 */
#include "tests/support/deformed_scene.h"

#include <cmath>

#include "scene/animation/kyr_ik_controller.h"
#include "scene/animation/kyr_ik_goal.h"
#include "scene/animation/kyr_ik_joint.h"
#include "scene/animation/kyr_particle_controller.h"
#include "scene/animation/kyr_point_controller.h"
#include "scene/animation/kyr_skin_controller.h"
#include "scene/cameras/kyr_camera.h"
#include "scene/effects/kyr_effect_model.h"
#include "scene/geometry/kyr_particles.h"
#include "scene/geometry/kyr_polyline.h"
#include "scene/geometry/kyr_polypoint.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "scene/nodes/kyr_camera_node.h"

namespace vistrada::testing {

namespace {

KyrSmartVector3fDataContainer* Points(std::vector<KyrVector3f> points) {
    return new KyrSmartVector3fDataContainer(std::move(points));
}

// A strip of two quads along x, skinned by a bone at its start and a bent
// bone at its middle.
void AddSkinnedStrip(KyrNode& root) {
    auto* start = new KyrNode();
    start->SetName("bone start");
    auto* middle = new KyrNode();
    middle->SetName("bone middle");
    middle->Local().translate = {1, 0, 0};
    // A quaternion with w first, holding the half angle: 0.3 here turns the bone by 0.6 radians
    // about z.
    middle->Local().rotate = {std::cos(0.3f), 0, 0, std::sin(0.3f)};
    root.AttachChild(start);
    root.AttachChild(middle);
    auto* strip = new KyrTriMesh();
    strip->SetName("skinned strip");
    // Vertices run in pairs along the strip, bottom then top, so 2 and 3 are the pair at x = 1
    // where the bones meet.
    strip->SetData(6, Points({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}}), nullptr,
                   new KyrSmartColorRGBDataContainer(std::vector<KyrColorRGB>(6, {1, 0.5f, 0})));
    // Clockwise in the world: the view's mirror shows them counter-clockwise.
    strip->SetTriangles(4, new KyrSmartIntDataContainer({0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4}));
    strip->AttachEffect(new KyrEffectModel());
    using Influence = KyrSkinController::Influence;
    // Each influence is a vertex index, a weight and the vertex's position relative to the bone. A
    // vertex's weights add up to 1 over both lists: 2 and 3 get 0.5 from each bone. The offsets
    // leave out the middle bone's turn, so vertex 4, at (1, 0, 0) from it, swings from (2, 0, 0)
    // to about (1.83, 0.56, 0).
    std::vector<Influence> on_start = {{0, 1, {0, 0, 0}}, {1, 1, {0, 1, 0}}, {2, 0.5f, {1, 0, 0}}, {3, 0.5f, {1, 1, 0}}};
    std::vector<Influence> on_middle = {{2, 0.5f, {0, 0, 0}}, {3, 0.5f, {0, 1, 0}}, {4, 1, {1, 0, 0}}, {5, 1, {1, 1, 0}}};
    auto* skin = new KyrSkinController();
    // The influence lists pair with the bones by position, so both must keep the same order.
    skin->SetBones({start, middle}, {on_start, on_middle});
    strip->AttachController(skin);
    root.AttachChild(strip);
}

// An arm of two turning joints and a hand reaching for a target.
void AddIKArm(KyrNode& root) {
    auto* shoulder = new KyrNode();
    shoulder->SetName("shoulder");
    shoulder->Local().translate = {-3, 0, 0};
    auto* elbow = new KyrNode();
    elbow->Local().translate = {1, 0, 0};
    auto* hand = new KyrNode();
    hand->Local().translate = {1, 0, 0};
    shoulder->AttachChild(elbow);
    elbow->AttachChild(hand);
    root.AttachChild(shoulder);
    auto* target = new KyrNode();
    target->SetName("target");
    // Within reach: the target is about 1.8 from the shoulder, and the two links add up to 2.
    target->Local().translate = {-2, 1.5f, 0};
    root.AttachChild(target);
    std::vector<KyrIKJoint*> joints;
    for (KyrSpatial* spatial : {static_cast<KyrSpatial*>(shoulder), static_cast<KyrSpatial*>(elbow),
                                static_cast<KyrSpatial*>(hand)})
        joints.push_back(new KyrIKJoint(spatial));
    // Index 2 is z, so shoulder and elbow bend the arm within the plane that holds the target.
    joints[0]->allow_rot[2] = true;
    joints[1]->allow_rot[2] = true;
    joints[1]->min_rot.z = -2.0f;
    joints[1]->damp_rot.z = 0.5f;
    joints[0]->allow_trn[1] = true;
    joints[0]->max_trn.y = 0.25f;
    root.AttachController(new KyrIKController(joints, {new KyrIKGoal(target, hand, 2.0f)}, 8,
                                              KyrIKController::END_TO_ROOT));
}

void AddParticlesAndPoints(KyrNode& root) {
    auto* particles = new KyrParticles();
    particles->SetName("sparks");
    particles->SetData(3, Points({{2, 2, 0}, {3, 2, 0}, {2.5f, 3, 0}}), Points({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}),
                       new KyrSmartColorRGBDataContainer({{1, 1, 0}, {1, 0, 1}, {0, 1, 1}}));
    particles->Sizes() = {0.2f, 0.3f, 0.4f};
    particles->SetSizeAdjust(1.0f);
    // One fewer than the three stored particles; the sizes, speeds and size changes still have an
    // entry for each stored one.
    particles->SetActiveQuantity(2);
    particles->SetUseTexture(0, true);
    auto* sparks = new KyrParticleController();
    sparks->SetTimeRange(0, 4);
    sparks->SetRepeat(KyrController::WRAP);
    particles->AttachController(sparks);
    sparks->Motion().system_angular_speed = 0.5f;
    sparks->Motion().point_linear_speeds = {0.1f, 0.2f, 0.3f};
    sparks->PointSizeChanges() = {0.01f, 0.0f, -0.01f};
    root.AttachChild(particles);

    auto* points = new KyrPolypoint();
    points->SetData(2, Points({{-2, -2, 0}, {-1, -2, 0}}), nullptr, nullptr);
    points->SetActiveQuantity(2);
    points->RebuildIndices();
    auto* drift = new KyrPointController();
    drift->SetTimeRange(0, 4);
    points->AttachController(drift);
    drift->Motion().system_linear_speed = 0.1f;
    drift->Motion().point_angular_speeds = {1.0f, 2.0f};
    root.AttachChild(points);

    auto* line = new KyrPolyline();
    line->SetData(3, Points({{0, -3, 0}, {1, -2, 0}, {2, -3, 0}}), nullptr, nullptr);
    line->SetActiveQuantity(3);
    line->SetClosed(true);
    // Comes after the quantity and the closed flag are set, so that both are known when the
    // indices are built.
    line->RebuildIndices();
    root.AttachChild(line);
}

}  // namespace

KyrRef<KyrNode> MakeDeformedScene() {
    KyrRef<KyrNode> root = new KyrNode();
    root->SetName("deformed");
    AddSkinnedStrip(*root);
    AddIKArm(*root);
    AddParticlesAndPoints(*root);
    auto* eye = new KyrCamera();
    eye->SetName("eye");
    // At distance 10 a 60 degree view reaches about 5.8 units to either side, which takes in
    // vertices that lie within 3 of the centre on x and y.
    eye->SetFrustum(60.0f, 1.0f, 0.5f, 100.0f);
    eye->SetFOV(60.0f);
    auto* eye_node = new KyrCameraNode(eye);
    eye_node->Local().translate = {0, 0, 10};
    root->AttachChild(eye_node);
    return root;
}

}  // namespace vistrada::testing
