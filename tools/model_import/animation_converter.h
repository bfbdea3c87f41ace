// AnimationConverter: a model's animation as controllers of the scene.
//
// Node animations become keyframe controllers on the nodes they move, in
// seconds (the first animation; the scene has one time line). Skins, morph
// targets and the Rada tracks of --tracks are each converted by a function
// of their own, and each needs controller classes that this build's scene
// library may not have: the scene factory says which it can make, and what
// it cannot is reported as dropped (or, for --tracks, refused before the
// model is read).
#pragma once

#include <map>
#include <string>

struct aiAnimation;
struct aiMesh;
struct aiScene;

namespace vistrada {
class KyrNode;
}

namespace vistrada::tools {

struct ConvertedScene;
struct ModelImportOptions;

class AnimationConverter {
public:
    // Whether the scene factory can make the class (its stream records are
    // known to this build).
    static bool FactoryCanCreate(const char* class_name);
    // Empty when --tracks can be honoured, else why not.
    static std::string TracksUnavailable();

    AnimationConverter(const aiScene& scene, const std::map<std::string, KyrNode*>& nodes, ConvertedScene& out)
        : scene_(scene), nodes_(nodes), out_(out) {}

    void ConvertNodeAnimations(const ModelImportOptions& options);
    void ConvertSkins();
    void ConvertMorphTargets();

private:
    void ConvertKeyframes(const aiAnimation& animation);
    void ConvertTracks(const aiAnimation& animation, int fps);
    // Says, for every mesh with some of what `count_of` counts, that it was
    // dropped: `unsupported` when the factory cannot make the controller,
    // else `pending`; then what the mesh does instead.
    void ReportUnconverted(unsigned (*count_of)(const aiMesh&), const char* what, const char* unit,
                           const char* controller, const char* unsupported, const char* pending, const char* result);

    const aiScene& scene_;
    const std::map<std::string, KyrNode*>& nodes_;
    ConvertedScene& out_;
};

}  // namespace vistrada::tools
