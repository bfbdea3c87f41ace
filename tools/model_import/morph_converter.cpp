/*
 * Bakes a mesh's morph animation into a controller keyed on the frame grid. Attach asks Misfit
 * whether the targets suit the mesh, CollectWeights reads the channel's keys, and TrackWeightsAt
 * blends them into one weight list per frame. Shapes and weights share one order, the base first
 * and target t at index t + 1, so the two must change together. The number of sampled values runs
 * on from mesh to mesh in the converter, so the size limit sees their sum only while the same
 * object is used.
 */
#include "tools/model_import/morph_converter.h"

#include <assimp/anim.h>
#include <assimp/mesh.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "scene/animation/kyr_morph_rada_controller.h"
#include "scene/geometry/kyr_geometry.h"
#include "scene/geometry/kyr_smart_data_container.h"
#include "tools/model_import/animation_keys.h"
#include "tools/model_import/import_summary.h"

namespace vistrada::tools {

namespace {

KyrSmartVector3fDataContainer* Shape(const aiVector3D* vertices, unsigned count) {
    std::vector<KyrVector3f> points(count);
    for (unsigned v = 0; v < count; ++v) points[v] = {vertices[v].x, vertices[v].y, vertices[v].z};
    return new KyrSmartVector3fDataContainer(std::move(points));
}

// The model's weight of every target at each of the channel's keys.
struct WeightKeys {
    std::vector<float> times;
    std::vector<std::vector<float>> weights;
};

WeightKeys CollectWeights(const aiMeshMorphAnim& channel, unsigned targets, double seconds_per_tick) {
    WeightKeys keys;
    for (unsigned k = 0; channel.mKeys && k < channel.mNumKeys; ++k) {
        const aiMeshMorphKey& key = channel.mKeys[k];
        const float seconds = float(key.mTime * seconds_per_tick);
        // Kept times rise strictly: 0, 1, 1, 0.5, 2 leaves 0, 1, 2, and the first of two equal
        // times wins. Written as !(a > b).
        if (!std::isfinite(seconds) || (!keys.times.empty() && !(seconds > keys.times.back()))) continue;
        std::vector<float> weights(targets, 0.0f);
        // Targets the key does not name stay at 0; an index past the last target or a weight that
        // is not finite is ignored.
        for (unsigned i = 0; key.mValues && key.mWeights && i < key.mNumValuesAndWeights; ++i)
            if (key.mValues[i] < targets && std::isfinite(key.mWeights[i])) weights[key.mValues[i]] = float(key.mWeights[i]);
        keys.times.push_back(seconds);
        keys.weights.push_back(std::move(weights));
    }
    return keys;
}

// The track's weights at `seconds`: the base's, then each target's.
std::vector<float> TrackWeightsAt(const WeightKeys& keys, float seconds) {
    // Needs at least one key, as the span's index is used unchecked; Attach turns an empty key set
    // away before it samples.
    const KeySpan span = FindSpan(keys.times, seconds);
    std::vector<float> weights(1, 1.0f);
    for (size_t t = 0; t < keys.weights[span.before].size(); ++t) {
        float w = keys.weights[span.before][t];
        // Past the last key its weight holds. Between weights 0.2 and 0.6 with along = 0.5, w
        // becomes 0.4, which leaves the base 0.6 when there is one target.
        if (span.before + 1 < keys.times.size()) w += (keys.weights[span.before + 1][t] - w) * span.along;
        weights.push_back(w);
        weights[0] -= w;
    }
    return weights;
}

}  // namespace

std::string MorphConverter::Misfit(const aiMesh& mesh) {
    if (!(mesh.mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) return "only triangle meshes morph";
    for (unsigned t = 0; t < mesh.mNumAnimMeshes; ++t) {
        const aiAnimMesh* target = mesh.mAnimMeshes[t];
        if (!target) return "target " + std::to_string(t) + " is missing";
        if (target->mVertices && target->mNumVertices != mesh.mNumVertices)
            return "target " + std::to_string(t) + " has " + std::to_string(target->mNumVertices) +
                   " vertices, the mesh " + std::to_string(mesh.mNumVertices);
    }
    return {};
}

bool MorphConverter::Attach(const aiMesh& mesh, const std::string& name, const aiMeshMorphAnim* channel,
                            KyrGeometry& geometry) {
    const std::string what = "morph targets of mesh '" + name + "' (" + std::to_string(mesh.mNumAnimMeshes) + " targets)";
    std::string why = Misfit(mesh);
    const WeightKeys keys = channel ? CollectWeights(*channel, mesh.mNumAnimMeshes, seconds_per_tick_) : WeightKeys{};
    if (why.empty() && keys.times.empty()) why = "no animation weighs them";
    const double weights_per_frame = double(mesh.mNumAnimMeshes) + 1.0;
    // Asked before any shape is copied or frame sampled, and with what earlier meshes have already
    // used.
    if (why.empty()) why = SamplingTooLarge(duration_, fps_, weights_per_frame, sampled_);
    if (!why.empty()) {
        summary_.Drop(what, why + "; the mesh keeps its base shape");
        return false;
    }
    KyrRef<KyrMorphRadaController> morph = new KyrMorphRadaController();
    morph->SetName("morph");
    morph->SetKeyKind(KyrRadaController::kSmoothKeys);  // weight keys: one weight per target
    morph->SetHostLinked(true);
    morph->AddTarget(Shape(mesh.mVertices, mesh.mNumVertices));
    // A target without positions of its own gets the base shape; leaving it out would shift the
    // later targets away from their weights.
    for (unsigned t = 0; t < mesh.mNumAnimMeshes; ++t) {
        const aiAnimMesh& target = *mesh.mAnimMeshes[t];
        morph->AddTarget(Shape(target.mVertices ? target.mVertices : mesh.mVertices, mesh.mNumVertices));
    }
    const long last = LastGridFrame(duration_, fps_);
    std::vector<KyrMorphRadaController::RawKey> raw;
    for (long frame = 0; frame <= last; ++frame) {
        KyrMorphRadaController::RawKey key;
        key.time = GridTime(frame, fps_);
        key.weights = TrackWeightsAt(keys, key.time);
        raw.push_back(std::move(key));
    }
    morph->SetRawKeys(std::move(raw));
    // Counted only once the keys are made, so a dropped mesh uses up none of the limit.
    sampled_ += SampledValues(duration_, fps_, weights_per_frame);
    morph->ComputeTimeRange();
    geometry.AttachController(morph.Get());
    return true;
}

}  // namespace vistrada::tools
