// MaterialConverter: an Assimp material as the render states of the meshes
// that use it: a material state (diffuse, ambient, specular, emissive,
// shininess, opacity as alpha), a blending state when the material is not
// opaque, a cull state that lifts back-face culling for two-sided materials,
// and a texture state with the diffuse texture.
//
// A texture's image is named after its file. Textures embedded in the model
// are written beside the scene under a name made from the model's; texture
// files beside the model are copied beside the scene. Each material's states
// are made once and shared by all its meshes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "scene/core/kyr_object.h"

struct aiMaterial;
struct aiScene;
struct aiTexture;

namespace vistrada {
class KyrRenderState;
class KyrTexture;
}  // namespace vistrada

namespace vistrada::tools {

struct ConvertedScene;

class MaterialConverter {
public:
    // `model_path` places the texture files the model names; its stem
    // names the embedded ones.
    MaterialConverter(const aiScene& scene, const std::string& model_path, ConvertedScene& out);

    // The states of material `index` (none for an index the model lacks).
    const std::vector<KyrRef<KyrRenderState>>& States(unsigned index);
    // Whether the material has a texture drawn with the mesh's colours.
    bool IsTextured(unsigned index);

private:
    std::vector<KyrRef<KyrRenderState>> Convert(const aiMaterial& material, const std::string& name);
    KyrTexture* DiffuseTexture(const aiMaterial& material, const std::string& material_name);
    // The image name for a texture path of the model, with its image queued
    // for writing; empty when there is nothing to write.
    std::string ImageFor(const std::string& path, const std::string& material_name);
    std::string EmbeddedImage(const aiTexture& texture, const std::string& path);

    const aiScene& scene_;
    std::string model_folder_;
    std::string model_stem_;
    ConvertedScene& out_;
    std::map<unsigned, std::vector<KyrRef<KyrRenderState>>> converted_;
    std::map<unsigned, bool> textured_;
    std::map<std::string, KyrRef<KyrTexture>> textures_by_image_;
    std::map<std::string, std::string> image_by_path_;
};

}  // namespace vistrada::tools
