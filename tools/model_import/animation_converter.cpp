#include "tools/model_import/animation_converter.h"

#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "scene/animation/kyr_keyframe_controller.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/nodes/kyr_node.h"
#include "tools/model_import/mesh_converter.h"
#include "tools/model_import/model_import_options.h"

namespace vistrada::tools {

namespace {

constexpr const char* kVectorTrack = "KyrVector3RadaController";
constexpr const char* kQuaternionTrack = "KyrQuaternionRadaController";
constexpr const char* kSkinController = "KyrSkinController";
constexpr const char* kMorphTrack = "KyrMorphRadaController";

// Assimp gives key times in ticks; 0 ticks per second means "unknown", which
// its own readers take as 25.
double SecondsPerTick(const aiAnimation& animation) {
    return animation.mTicksPerSecond > 0.0 ? 1.0 / animation.mTicksPerSecond : 1.0 / 25.0;
}

// One channel's keys in seconds, each value made by `convert` from Assimp's
// key and the values so far. Key times must rise for the controller's
// search: keys out of order or at a repeated time are left out.
template <class Value, class AiKey, class Convert>
void CollectKeys(const AiKey* keys, unsigned count, double seconds_per_tick, std::vector<float>& times,
                 std::vector<Value>& values, Convert convert) {
    for (unsigned k = 0; k < count; ++k) {
        const float seconds = float(keys[k].mTime * seconds_per_tick);
        if (!times.empty() && !(seconds > times.back())) continue;
        times.push_back(seconds);
        values.push_back(convert(keys[k].mValue, values));
    }
}

void TranslateKeys(const aiNodeAnim& channel, double seconds_per_tick, KyrKeyframeController& controller) {
    std::vector<float> times;
    std::vector<KyrVector3f> keys;
    CollectKeys(channel.mPositionKeys, channel.mNumPositionKeys, seconds_per_tick, times, keys,
                [](const aiVector3D& v, const auto&) { return KyrVector3f{v.x, v.y, v.z}; });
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
                    const float tolerance = 1e-4f * std::fabs(s.x);
                    uniform = uniform && std::fabs(s.x - s.y) <= tolerance && std::fabs(s.x - s.z) <= tolerance;
                    return (s.x + s.y + s.z) / 3.0f;
                });
    // A channel whose every key is 1 need not touch the node's own scale.
    const bool all_one = std::all_of(keys.begin(), keys.end(), [](float s) { return s == 1.0f; });
    if (!times.empty() && !all_one) controller.SetScaleKeys(std::move(times), std::move(keys));
    return uniform;
}

}  // namespace

bool AnimationConverter::FactoryCanCreate(const char* class_name) {
    return KyrFactoryRegistry::Instance().Find(class_name) != nullptr;
}

std::string AnimationConverter::TracksUnavailable() {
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
        if (a > 0) {
            out_.summary.Drop("animation '" + name + "'", "the scene has one time line; the first animation is kept");
            continue;
        }
        if (animation.mNumChannels == 0) continue;
        out_.duration = float(std::max(0.0, animation.mDuration) * SecondsPerTick(animation));
        if (options.tracks)
            ConvertTracks(animation, options.fps);
        else
            ConvertKeyframes(animation);
        ++out_.summary.animations;
    }
}

void AnimationConverter::ConvertKeyframes(const aiAnimation& animation) {
    const double seconds_per_tick = SecondsPerTick(animation);
    for (unsigned c = 0; c < animation.mNumChannels; ++c) {
        const aiNodeAnim& channel = *animation.mChannels[c];
        const auto node = nodes_.find(channel.mNodeName.C_Str());
        if (node == nodes_.end()) {
            out_.summary.Drop(std::string("animation of node '") + channel.mNodeName.C_Str() + "'",
                              "the model has no node of that name");
            continue;
        }
        KyrRef<KyrKeyframeController> controller = new KyrKeyframeController();
        TranslateKeys(channel, seconds_per_tick, *controller);
        RotateKeys(channel, seconds_per_tick, *controller);
        if (!ScaleKeys(channel, seconds_per_tick, *controller))
            out_.summary.Drop(std::string("non-uniform scale keys of node '") + channel.mNodeName.C_Str() + "'",
                              "keyframe controllers scale uniformly; the mean of the three is kept");
        controller->SetTimeRange(0.0f, out_.duration);
        node->second->AttachController(controller.Get());
        ++out_.summary.keyframe_controllers;
    }
}

void AnimationConverter::ConvertTracks(const aiAnimation& animation, int) {
    // The command refuses --tracks before reading when the factory cannot
    // make the tracks; a build that can make them gets them written here.
    out_.summary.Drop("animation '" + std::string(animation.mName.C_Str()) + "' as Rada tracks",
                      "this build cannot write Rada tracks yet; converted as keyframe controllers");
    ConvertKeyframes(animation);
}

void AnimationConverter::ConvertSkins() {
    ReportUnconverted([](const aiMesh& mesh) { return mesh.mNumBones; }, "skin of mesh", "bones", kSkinController,
                      "skin controllers are not supported by this build",
                      "skins are not converted by this build yet", "the mesh stays in its rest pose");
}

void AnimationConverter::ConvertMorphTargets() {
    ReportUnconverted([](const aiMesh& mesh) { return mesh.mNumAnimMeshes; }, "morph targets of mesh", "targets",
                      kMorphTrack, "morph tracks are not supported by this build",
                      "morph targets are not converted by this build yet", "the mesh keeps its base shape");
}

void AnimationConverter::ReportUnconverted(unsigned (*count_of)(const aiMesh&), const char* what, const char* unit,
                                           const char* controller, const char* unsupported, const char* pending,
                                           const char* result) {
    for (unsigned m = 0; m < scene_.mNumMeshes; ++m) {
        const unsigned count = count_of(*scene_.mMeshes[m]);
        if (count == 0) continue;
        const std::string name = ModelObjectName(scene_.mMeshes[m]->mName.C_Str(), "mesh " + std::to_string(m));
        out_.summary.Drop(std::string(what) + " '" + name + "' (" + std::to_string(count) + " " + unit + ")",
                          std::string(FactoryCanCreate(controller) ? pending : unsupported) + "; " + result);
    }
}

}  // namespace vistrada::tools
