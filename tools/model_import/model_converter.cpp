/*
 * Builds the scene graph by one recursive walk over Assimp's nodes. Convert fills a Walk with the
 * axis conversion and the cameras and lights by name, and ConvertNode then makes each node,
 * attaches its meshes and descends. On the way the walk gathers lights, mesh placements, nodes by
 * name and, for a model without cameras, a bounding box. The scene-wide states and the animations
 * need those results, so they come after the walk. World matrices in the walk leave out the root
 * layer, so unit scale and axis turn are applied separately where needed.
 */
#include "tools/model_import/model_converter.h"

#include <assimp/scene.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <set>

#include "scene/effects/kyr_effect_model.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "scene/lights/kyr_light.h"
#include "scene/nodes/kyr_camera_node.h"
#include "scene/nodes/kyr_light_node.h"
#include "scene/nodes/kyr_node.h"
#include "scene/states/kyr_light_state.h"
#include "scene/states/kyr_vertex_color_state.h"
#include "scene/states/kyr_z_buffer_state.h"
#include "tools/model_import/animation_converter.h"
#include "tools/model_import/axis_conversion.h"
#include "tools/model_import/camera_converter.h"
#include "tools/model_import/light_converter.h"
#include "tools/model_import/material_converter.h"
#include "tools/model_import/mesh_converter.h"

namespace vistrada::tools {

namespace {

constexpr int32_t kMaxLights = 8;

// Assimp names rows a to d and columns 1 to 4, and the copy keeps that layout without transposing:
// a4, the x translation, lands in m[0][3].
KyrMatrix4 ToKyr(const aiMatrix4x4& a) {
    KyrMatrix4 m;
    const float rows[4][4] = {{a.a1, a.a2, a.a3, a.a4}, {a.b1, a.b2, a.b3, a.b4}, {a.c1, a.c2, a.c3, a.c4},
                              {a.d1, a.d2, a.d3, a.d4}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = rows[r][c];
    return m;
}

// Assimp's node matrix as the node's translation, rotation and scale (the
// same T · R · S order the scene composes).
void SetLocalTransform(KyrNode& node, const aiMatrix4x4& matrix) {
    // Decompose yields just scale, rotation and translation, so shear in the matrix has no place
    // in the result.
    aiVector3D scaling, position;
    aiQuaternion rotation;
    matrix.Decompose(scaling, rotation, position);
    node.Local().translate = {position.x, position.y, position.z};
    node.Local().rotate = {rotation.w, rotation.x, rotation.y, rotation.z};
    node.Local().scale = {scaling.x, scaling.y, scaling.z};
}

// Measures how far the matrix stretches the x axis. Rotation does not change that length, so a
// turned node scaled by 2 gives 2. The number holds for the other axes as well only when the scale
// is uniform.
float UniformScale(const KyrMatrix4& world) { return world.Column(0).Length(); }

// Assimp's glTF reader copies a node's translation into the position of the
// camera or light it holds, which is meant relative to the node: a position
// equal to the node's own translation is that copy, not a second offset.
aiVector3D OwnPosition(const aiVector3D& position, const aiMatrix4x4& node) {
    // The translation is the matrix's fourth column. A camera at (0, 2, 5) in a node translated by
    // (0, 2, 5) therefore gets the origin as its own position, and the node's transform alone
    // places it.
    const aiVector3D translation(node.a4, node.b4, node.c4);
    return position == translation ? aiVector3D() : position;
}

}  // namespace

// The state of one conversion, shared by the recursive calls. It refers to the caller's
// ConvertedScene and points into the Assimp scene, so both must outlive it.
struct ModelConverter::Walk {
    Walk(const aiScene& scene, const std::string& model_path, ConvertedScene& converted)
        : out(converted), meshes(converted.summary), materials(scene, model_path, converted) {}

    ConvertedScene& out;
    AxisConversion axes;
    MeshConverter meshes;
    MaterialConverter materials;
    std::map<std::string, const aiCamera*> cameras;
    std::map<std::string, const aiLight*> lights;
    // Plain pointers: the nodes are kept alive by the tree being built.
    std::map<std::string, KyrNode*> nodes_by_name;
    std::vector<KyrLight*> scene_lights;
    // The nodes on the path from the model's root to the current one, used to detect cycles.
    std::set<const aiNode*> visiting;
    // The geometries made at a mesh's first placement, by mesh index; later placements are cloned
    // from them.
    std::map<unsigned, std::vector<KyrRef<KyrGeometry>>> geometry_by_mesh;
    MeshPlacements placements;
    // The box starts inside out, so the first vertex sets both corners. A minimum still above the
    // maximum means that no vertex was added.
    KyrVector3f box_min{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                        std::numeric_limits<float>::max()};
    KyrVector3f box_max{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                        -std::numeric_limits<float>::max()};
    std::string error;
};

bool ModelConverter::Convert(ConvertedScene& out, std::string& error) {
    Walk walk(scene_, model_path_, out);
    // Must come before the walk, which reads the scale and the turn for its cameras, lights and
    // box.
    walk.axes = AxisConversion::ForModel(scene_, options_.scale, out.summary);
    // When two cameras or two lights share a name, the later one replaces the earlier in the map.
    for (unsigned c = 0; c < scene_.mNumCameras; ++c) walk.cameras[scene_.mCameras[c]->mName.C_Str()] = scene_.mCameras[c];
    for (unsigned l = 0; l < scene_.mNumLights; ++l) walk.lights[scene_.mLights[l]->mName.C_Str()] = scene_.mLights[l];

    KyrRef<KyrNode> root = new KyrNode();
    root->SetName(std::filesystem::path(model_path_).stem().string().c_str());
    root->Local() = walk.axes.RootLayer();
    // The walk starts from the identity, not from the root layer, so its matrices stay in the
    // model's own frame and unit.
    KyrRef<KyrNode> model = ConvertNode(*scene_.mRootNode, KyrMatrix4::Identity(), 0, walk);
    if (!model) {
        error = walk.error;
        return false;
    }
    root->AttachChild(model.Get());
    AttachSceneStates(*root, walk);

    // Runs last because it looks up the finished nodes by name and the geometries by placement.
    // The out.root field is set after it, so a failed conversion leaves that field untouched.
    AnimationConverter animations(scene_, walk.nodes_by_name, walk.placements, out);
    animations.ConvertNodeAnimations(options_);
    animations.ConvertSkins();
    animations.ConvertMorphTargets(options_.fps);
    out.root = root;
    return true;
}

KyrRef<KyrNode> ModelConverter::ConvertNode(const aiNode& node, const KyrMatrix4& parent_world, int depth, Walk& walk) {
    // The depth test comes first, so a node that is too deep is not inserted. The root has depth
    // 0, which makes 512 the last depth accepted. A failed insert means the node is already on the
    // current path.
    if (depth > kMaxDepth || !walk.visiting.insert(&node).second) {
        walk.error = depth > kMaxDepth ? "the node hierarchy is deeper than " + std::to_string(kMaxDepth)
                                       : std::string("node '") + node.mName.C_Str() + "' contains itself";
        return {};
    }
    const KyrMatrix4 world = parent_world * ToKyr(node.mTransformation);
    // Cameras and lights get the node's scale times the model's: a node scaled by 2 in a model
    // with scale 0.01 passes 0.02.
    KyrRef<KyrNode> made = MakeNode(node, UniformScale(world) * walk.axes.scale, walk);
    SetLocalTransform(*made, node.mTransformation);
    AttachMeshes(node, *made, world, walk);
    for (unsigned c = 0; c < node.mNumChildren; ++c) {
        if (!node.mChildren[c]) continue;
        KyrRef<KyrNode> child = ConvertNode(*node.mChildren[c], world, depth + 1, walk);
        // An empty child means failure with the error already set; it passes up through every
        // level and ends the conversion.
        if (!child) return {};
        made->AttachChild(child.Get());
    }
    // Taking the node off the path keeps the set to ancestors, so meeting it again in another
    // branch does not count as a cycle.
    walk.visiting.erase(&node);
    ++walk.out.summary.nodes;
    return made;
}

KyrRef<KyrNode> ModelConverter::MakeNode(const aiNode& node, float world_scale, Walk& walk) {
    const std::string name = node.mName.C_Str();
    KyrRef<KyrNode> made;
    // A camera takes precedence over a light of the same name. Both are copied before their
    // position is changed, since the Assimp scene is const.
    if (auto camera = walk.cameras.find(name); camera != walk.cameras.end()) {
        aiCamera placed = *camera->second;
        placed.mPosition = OwnPosition(placed.mPosition, node.mTransformation);
        made = CameraConverter::MakeNode(placed, world_scale).Get();
        ++walk.out.summary.cameras;
    } else if (auto light = walk.lights.find(name); light != walk.lights.end()) {
        std::string why;
        aiLight placed = *light->second;
        placed.mPosition = OwnPosition(placed.mPosition, node.mTransformation);
        KyrRef<KyrLightNode> light_node = LightConverter::MakeNode(placed, world_scale, why);
        if (light_node) {
            light_node->GetLight()->SetName(name.c_str());
            walk.scene_lights.push_back(light_node->GetLight());
            ++walk.out.summary.lights;
            made = light_node.Get();
        } else {
            // A light that cannot be converted still gets a plain node below, so its children and
            // its place in the hierarchy survive.
            walk.out.summary.Drop("light '" + name + "'", why);
        }
    }
    if (!made) made = new KyrNode();
    made->SetName(name.c_str());
    // With duplicate names emplace keeps the first node, so lookups by that name find the one met
    // first.
    walk.nodes_by_name.emplace(name, made.Get());
    return made;
}

void ModelConverter::AttachMeshes(const aiNode& node, KyrNode& target, const KyrMatrix4& world, Walk& walk) {
    for (unsigned i = 0; i < node.mNumMeshes; ++i) {
        const unsigned index = node.mMeshes[i];
        if (index >= scene_.mNumMeshes) continue;
        const aiMesh& mesh = *scene_.mMeshes[index];
        // Only a default camera needs the model's extent.
        if (scene_.mNumCameras == 0) GrowBox(mesh, walk.axes.to_y_up * world.Upper3(), walk.axes.to_y_up * world.Translation(), walk);
        auto known = walk.geometry_by_mesh.find(index);
        std::vector<KyrRef<KyrGeometry>> geometries;
        if (known == walk.geometry_by_mesh.end()) {
            // The number is the mesh's place within the node: the first unnamed mesh of node
            // "Wheel" becomes "Wheel mesh 0".
            geometries = walk.meshes.Convert(mesh, std::string(node.mName.C_Str()) + " mesh " + std::to_string(i));
            walk.geometry_by_mesh[index] = geometries;
            // Counted at the first placement only, so repeated placements do not raise the total.
            walk.out.summary.meshes += int(geometries.size());
        } else {
            // A mesh placed again shares its data with the first placement.
            for (const KyrRef<KyrGeometry>& first : known->second) {
                auto* triangles = KyrCast<KyrTriMesh>(first.Get());
                if (!triangles) continue;
                KyrRef<KyrGeometry> again = static_cast<KyrGeometry*>(triangles->Clone());
                again->SetName(first->GetName());
                // The clone gets an effect of its own, as Triangles gives the first placement.
                again->AttachEffect(new KyrEffectModel());
                geometries.push_back(again);
            }
        }
        // Each placement gets its own entry under the mesh index, so the animation converter can
        // reach every copy of a mesh and the node that holds it.
        MeshPlacement& placement = walk.placements[index].emplace_back();
        placement.node = node.mName.C_Str();
        for (KyrRef<KyrGeometry>& geometry : geometries) {
            placement.geometries.push_back(geometry.Get());
            for (const KyrRef<KyrRenderState>& state : walk.materials.States(mesh.mMaterialIndex))
                geometry->SetState(state.Get());
            if (mesh.HasVertexColors(0)) {
                auto* colours = new KyrVertexColorState();
                colours->enabled = true;
                geometry->SetState(colours);
            }
            target.AttachChild(geometry.Get());
        }
    }
}

void ModelConverter::GrowBox(const aiMesh& mesh, const KyrMatrix3& rotation, const KyrVector3f& translation,
                             Walk& walk) {
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
        const aiVector3D& vertex = mesh.mVertices[v];
        // The matrix passed as rotation also carries the node's scale. The model's unit scale is
        // not in it, so the box is in the model's own units.
        const KyrVector3f p = rotation * KyrVector3f{vertex.x, vertex.y, vertex.z} + translation;
        walk.box_min = {std::min(walk.box_min.x, p.x), std::min(walk.box_min.y, p.y), std::min(walk.box_min.z, p.z)};
        walk.box_max = {std::max(walk.box_max.x, p.x), std::max(walk.box_max.y, p.y), std::max(walk.box_max.z, p.z)};
    }
}

void ModelConverter::AttachSceneStates(KyrNode& root, Walk& walk) {
    auto* depth = new KyrZBufferState();
    depth->enabled = true;
    depth->write = true;
    depth->compare_func = KyrZBufferState::LEQUAL;
    root.SetState(depth);

    if (walk.out.summary.cameras == 0) {
        // Without any vertex in the box, a cube from -1 to 1 gives the camera something to frame.
        const bool empty = walk.box_min.x > walk.box_max.x;
        KyrRef<KyrCameraNode> camera = CameraConverter::MakeDefaultNode(empty ? KyrVector3f{-1, -1, -1} : walk.box_min,
                                                                        empty ? KyrVector3f{1, 1, 1} : walk.box_max);
        // The camera looks along the y-up frame's -z; the model's own frame
        // may be turned.
        const KyrMatrix3 back = walk.axes.to_y_up.Transpose();
        // The camera was placed in the y-up frame but hangs below the root, whose layer turns it
        // again, so it is first turned back. The transpose undoes to_y_up as long as that is a
        // pure rotation. If to_y_up takes (x, y, z) to (x, z, -y), the view direction (0, 0, -1)
        // becomes (0, 1, 0) in the model's frame.
        camera->Local().translate = back * camera->Local().translate;
        camera->Local().rotate = LookRotation(back * KyrVector3f{0, 0, -1}, back * KyrVector3f{0, 1, 0});
        root.AttachChild(camera.Get());
        walk.out.summary.added.push_back("a camera framing the model from the front ('Default Camera'): it has none");
    }
    // Tests the lights converted, not those in the model, so a model whose lights were all dropped
    // gets the default ones too.
    if (walk.scene_lights.empty()) {
        KyrRef<KyrLightNode> key = LightConverter::MakeDefaultKeyLight();
        const KyrMatrix3 back = walk.axes.to_y_up.Transpose();
        // The direction runs right, down and into the scene, and is turned back like the camera's.
        key->Local().rotate = LookRotation(back * KyrVector3f{0.4f, -0.6f, -1.0f}, back * KyrVector3f{0, 1, 0});
        KyrRef<KyrLightNode> ambient = LightConverter::MakeDefaultAmbientLight();
        root.AttachChild(key.Get());
        root.AttachChild(ambient.Get());
        walk.scene_lights = {key->GetLight(), ambient->GetLight()};
        walk.out.summary.added.push_back(
            "a key light from the upper left front and an ambient light ('Default Light', 'Default Ambient Light'): "
            "it has no lights");
    }
    auto* lights = new KyrLightState();
    for (size_t i = 0; i < walk.scene_lights.size(); ++i) {
        // Lights are taken in the order the walk met them, so the ninth, at index 8, is the first
        // one left out. Its node stays in the tree.
        if (int32_t(i) >= kMaxLights) {
            const char* name = walk.scene_lights[i]->GetName();
            walk.out.summary.Drop(std::string("light '") + (name ? name : "") + "'",
                                  "a scene lights with at most eight lights");
            continue;
        }
        lights->AttachLight(walk.scene_lights[i]);
    }
    root.SetState(lights);
}

}  // namespace vistrada::tools
