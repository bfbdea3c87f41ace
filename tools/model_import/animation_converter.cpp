/*
 * Turns the first animation, the skins and the morph targets of an Assimp scene into controllers
 * on nodes and geometries that already exist, found by node name or mesh index.
 * ConvertNodeAnimations sets out_.duration, which the keyframe, Rada track and morph conversions
 * read, so it has to run before ConvertMorphTargets. Skins and morph targets go through one shared
 * loop, which picks the geometries that can be deformed and hands them to a converter by callback.
 * Parts reported as dropped go to out_.summary, and the conversion carries on without them.
 */
#include "tools/model_import/animation_converter.h"

#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "scene/animation/kyr_keyframe_controller.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/nodes/kyr_node.h"
#include "tools/model_import/animation_keys.h"
#include "tools/model_import/mesh_converter.h"
#include "tools/model_import/model_import_options.h"
#include "tools/model_import/morph_converter.h"
#include "tools/model_import/skin_converter.h"
#include "tools/model_import/track_converter.h"

namespace vistrada::tools {

namespace {

// The factory is searched by these exact strings, so a misspelt name would look just like a class
// that the build does not support.
constexpr const char* kVectorTrack = "KyrVector3RadaController";
constexpr const char* kQuaternionTrack = "KyrQuaternionRadaController";
constexpr const char* kSkinController = "KyrSkinController";
constexpr const char* kMorphTrack = "KyrMorphRadaController";

// Key times are scaled from ticks to seconds: at 25 ticks per second, a key at tick 50 lands at 2
// s.
void TranslateKeys(const aiNodeAnim& channel, double seconds_per_tick, KyrKeyframeController& controller) {
    std::vector<float> times;
    std::vector<KyrVector3f> keys;
    CollectKeys(channel.mPositionKeys, channel.mNumPositionKeys, seconds_per_tick, times, keys,
                [](const aiVector3D& v, const auto&) { return KyrVector3f{v.x, v.y, v.z}; });
    // CollectKeys leaves out keys whose time is not finite or does not rise, so the list can be
    // empty even for a channel that has keys. The controller is then given no translation at all.
    if (!times.empty()) controller.SetTranslateKeys(std::move(times), std::move(keys));
}

// The controller interpolates from one key to the next without choosing
// the shorter way round, as Assimp does: keys are turned to the same side.
void RotateKeys(const aiNodeAnim& channel, double seconds_per_tick, KyrKeyframeController& controller) {
    std::vector<float> times;
    std::vector<KyrQuaternion> keys;
    CollectKeys(channel.mRotationKeys, channel.mNumRotationKeys, seconds_per_tick, times, keys,
                [](const aiQuaternion& a, const std::vector<KyrQuaternion>& before) {
                    KyrQuaternion q{a.w, a.x, a.y, a.z};
                    if (before.empty()) return q;
                    // Compares with the key as stored, already turned if need be, so a change of
                    // sign carries on down the channel. After (1, 0, 0, 0), the key (-0.8, -0.6,
                    // 0, 0) has a dot product of -0.8 and is stored as (0.8, 0.6, 0, 0), which is
                    // the same rotation.
                    const KyrQuaternion& p = before.back();
                    if (p.w * q.w + p.x * q.x + p.y * q.y + p.z * q.z < 0.0f) q = {-q.w, -q.x, -q.y, -q.z};
                    return q;
                });
    if (!times.empty()) controller.SetRotateKeys(std::move(times), std::move(keys));
}

// The controller scales uniformly: a non-uniform key takes the mean.
bool ScaleKeys(const aiNodeAnim& channel, double seconds_per_tick, KyrKeyframeController& controller) {
    std::vector<float> times;
    std::vector<float> keys;
    bool uniform = true;
    CollectKeys(channel.mScalingKeys, channel.mNumScalingKeys, seconds_per_tick, times, keys,
                [&uniform](const aiVector3D& s, const auto&) {
                    // The tolerance is relative to x: at scale 2 it is 0.0002, so (2, 2.0001, 2)
                    // still counts as uniform, while (2, 2.1, 2) does not and is stored as about
                    // 2.033. With x at 0, y and z must be exactly 0.
                    const float tolerance = 1e-4f * std::fabs(s.x);
                    uniform = uniform && std::fabs(s.x - s.y) <= tolerance && std::fabs(s.x - s.z) <= tolerance;
                    return (s.x + s.y + s.z) / 3.0f;
                });
    // A channel whose every key is 1 need not touch the node's own scale.
    const bool all_one = std::all_of(keys.begin(), keys.end(), [](float s) { return s == 1.0f; });
    if (!times.empty() && !all_one) controller.SetScaleKeys(std::move(times), std::move(keys));
    // Independent of whether keys were set: (0.5, 1, 1.5) averages to 1 and may leave the node's
    // scale alone, yet false is returned so that the caller reports the loss.
    return uniform;
}

// The first animation, or none.
const aiAnimation* FirstAnimation(const aiScene& scene) {
    return scene.mNumAnimations > 0 ? scene.mAnimations[0] : nullptr;
}

}  // namespace

bool AnimationConverter::FactoryCanCreate(const char* class_name) {
    return KyrFactoryRegistry::Instance().Find(class_name) != nullptr;
}

std::string AnimationConverter::TracksUnavailable() {
    // Both classes are required, and the first one missing is named. Skin and morph classes are
    // not asked for here, as their absence is handled mesh by mesh later.
    for (const char* track : {kVectorTrack, kQuaternionTrack})
        if (!FactoryCanCreate(track))
            return std::string("this build's scene library cannot make Rada tracks (") + track +
                   "); convert without --tracks to get keyframe controllers";
    return {};
}

void AnimationConverter::ConvertNodeAnimations(const ModelImportOptions& options) {
    for (unsigned a = 0; a < scene_.mNumAnimations; ++a) {
        const aiAnimation& animation = *scene_.mAnimations[a];
        const std::string name = ModelObjectName(animation.mName.C_Str(), "animation " + std::to_string(a));
        // Later animations are visited only to be reported. An empty first animation does not
        // promote the second, which agrees with FirstAnimation, used for the morph targets.
        if (a > 0) {
            out_.summary.Drop("animation '" + name + "'", "the scene has one time line; the first animation is kept");
            continue;
        }
        // An animation with morph channels alone still goes on, because the morph tracks need the
        // duration set below.
        if (animation.mNumChannels == 0 && animation.mNumMorphMeshChannels == 0) continue;
        // 48 ticks at 24 ticks per second give 2 s; with an unknown rate they give 48 / 25 = 1.92
        // s. A negative or not-a-number duration becomes 0.
        out_.duration = float(std::max(0.0, animation.mDuration) * SecondsPerTick(animation));
        if (options.tracks)
            ConvertTracks(animation, options.fps);
        else
            ConvertKeyframes(animation);
        ++out_.summary.animations;
    }
}

// Called once for each channel, so several channels naming the same missing node are each
// reported.
KyrNode* AnimationConverter::AnimatedNode(const char* name) {
    const auto node = nodes_.find(name);
    if (node != nodes_.end()) return node->second;
    out_.summary.Drop(std::string("animation of node '") + name + "'", "the model has no node of that name");
    return nullptr;
}

void AnimationConverter::ConvertKeyframes(const aiAnimation& animation) {
    const double seconds_per_tick = SecondsPerTick(animation);
    for (unsigned c = 0; c < animation.mNumChannels; ++c) {
        const aiNodeAnim& channel = *animation.mChannels[c];
        KyrNode* node = AnimatedNode(channel.mNodeName.C_Str());
        if (!node) continue;
        // Each channel with a known node gets a controller of its own, attached even when none of
        // the three key lists was set.
        KyrRef<KyrKeyframeController> controller = new KyrKeyframeController();
        TranslateKeys(channel, seconds_per_tick, *controller);
        RotateKeys(channel, seconds_per_tick, *controller);
        if (!ScaleKeys(channel, seconds_per_tick, *controller))
            out_.summary.Drop(std::string("non-uniform scale keys of node '") + channel.mNodeName.C_Str() + "'",
                              "keyframe controllers scale uniformly; the mean of the three is kept");
        // The range is that of the whole animation, not of the channel's own keys: keys from 0.5
        // to 1 s in a 2 s animation still get 0 to 2.
        controller->SetTimeRange(0.0f, out_.duration);
        node->AttachController(controller.Get());
        ++out_.summary.keyframe_controllers;
    }
}

void AnimationConverter::ConvertTracks(const aiAnimation& animation, int fps) {
    const TrackConverter tracks(SecondsPerTick(animation), out_.duration, fps);
    // Decided for the whole animation before any track is attached, so falling back to keyframes
    // cannot leave a node with both kinds of controller.
    if (const std::string why = tracks.TooLarge(animation.mNumChannels); !why.empty()) {
        out_.summary.Drop("animation '" + ModelObjectName(animation.mName.C_Str(), "animation 0") + "' as Rada tracks",
                          why + "; converted as keyframe controllers");
        ConvertKeyframes(animation);
        return;
    }
    for (unsigned c = 0; c < animation.mNumChannels; ++c) {
        const aiNodeAnim& channel = *animation.mChannels[c];
        if (KyrNode* node = AnimatedNode(channel.mNodeName.C_Str())) out_.summary.tracks += tracks.Attach(channel, *node);
    }
}

void AnimationConverter::ConvertSkins() {
    // One converter serves all meshes. The callback may hold it by reference because the loop
    // finishes before this function returns.
    SkinConverter skins(nodes_, out_.summary);
    out_.summary.skin_controllers += ForEachDeformedGeometry(
        [](const aiMesh& mesh) { return mesh.mNumBones; }, "skin of mesh", "bones", kSkinController,
        "skin controllers are not supported by this build", "the mesh stays in its rest pose",
        [&skins](const aiMesh& mesh, const std::string& name, const std::string&, KyrGeometry& geometry) {
            return skins.Attach(mesh, name, geometry);
        });
}

void AnimationConverter::ConvertMorphTargets(int fps) {
    const aiAnimation* animation = FirstAnimation(scene_);
    // Without an animation MorphChannel returns null for every mesh, so the factor 1.0 has no
    // channel times to scale. Meshes with targets are still passed to Attach.
    MorphConverter morphs(animation ? SecondsPerTick(*animation) : 1.0, out_.duration, fps, out_.summary);
    out_.summary.morph_tracks += ForEachDeformedGeometry(
        [](const aiMesh& mesh) { return mesh.mNumAnimMeshes; }, "morph targets of mesh", "targets", kMorphTrack,
        "morph tracks are not supported by this build", "the mesh keeps its base shape",
        [this, &morphs](const aiMesh& mesh, const std::string& name, const std::string& node, KyrGeometry& geometry) {
            return morphs.Attach(mesh, name, MorphChannel(mesh, node), geometry);
        });
}

const aiMeshMorphAnim* AnimationConverter::MorphChannel(const aiMesh& mesh, const std::string& node) const {
    const aiAnimation* animation = FirstAnimation(scene_);
    if (!animation) return nullptr;
    // Readers name the channel after the node that places the mesh (glTF)
    // or after the mesh.
    for (unsigned c = 0; c < animation->mNumMorphMeshChannels; ++c) {
        const aiMeshMorphAnim* channel = animation->mMorphMeshChannels[c];
        // Either name is enough, and the first match in channel order wins: an earlier channel
        // named after the mesh is taken before a later one named after the node.
        if (channel && (node == channel->mName.C_Str() || mesh.mName == channel->mName)) return channel;
    }
    return nullptr;
}

int AnimationConverter::ForEachDeformedGeometry(unsigned (*count_of)(const aiMesh&), const char* what,
                                                const char* unit, const char* controller, const char* unsupported,
                                                const char* result, const Deform& deform) {
    int deformed = 0;
    for (unsigned m = 0; m < scene_.mNumMeshes; ++m) {
        const aiMesh& mesh = *scene_.mMeshes[m];
        const unsigned count = count_of(mesh);
        if (count == 0) continue;
        const std::string name = ModelObjectName(mesh.mName.C_Str(), "mesh " + std::to_string(m));
        // Built up front for both reports below: a mesh 'Face' with 3 targets reads "morph targets
        // of mesh 'Face' (3 targets)".
        const std::string dropped = std::string(what) + " '" + name + "' (" + std::to_string(count) + " " + unit + ")";
        // Keyed by the mesh's index in the Assimp scene, so placements must have been recorded
        // with the same numbering. A mesh without an entry has no geometry to deform and is passed
        // over.
        const auto placed = placements_.find(m);
        if (!FactoryCanCreate(controller)) {
            out_.summary.Drop(dropped, std::string(unsupported) + "; " + result);
        } else if (placed != placements_.end() && placed->second.size() > 1) {
            out_.summary.Drop(dropped, "the mesh is placed by " + std::to_string(placed->second.size()) +
                                           " nodes, which share its vertices; " + result);
        } else if (placed != placements_.end()) {
            // Relies on an entry holding at least one placement. A mesh may have been made into
            // several geometries, and each one that the callback accepts counts, so the total can
            // exceed the number of meshes.
            for (KyrGeometry* geometry : placed->second.front().geometries)
                if (deform(mesh, name, placed->second.front().node, *geometry)) ++deformed;
        }
    }
    return deformed;
}

}  // namespace vistrada::tools
