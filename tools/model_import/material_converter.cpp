/*
 * Converts a model's materials, on first request, into lists of render states, and gathers the
 * images their textures need. A request goes from the material's colours to its diffuse texture,
 * then to the image behind it, which is a file on disk or data embedded in the model. Results are
 * remembered by material index, by texture path and by image name, so shared materials and
 * textures are converted and counted once. Images, counts and notes on what was left out go to the
 * output scene given to the constructor.
 */
#include "tools/model_import/material_converter.h"

#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "effects/png_writer.h"
#include "scene/states/kyr_blending_state.h"
#include "scene/states/kyr_cull_state.h"
#include "scene/states/kyr_material_state.h"
#include "scene/states/kyr_texture_state.h"
#include "scene/textures/kyr_image.h"
#include "scene/textures/kyr_texture.h"
#include "tools/model_import/mesh_converter.h"
#include "tools/model_import/model_import_options.h"

namespace vistrada::tools {

namespace {

// The largest texture the converter re-encodes (the player's own limit).
constexpr unsigned kMaxTextureSide = 16384;

KyrColorRGB ToKyr(const aiColor4D& c) { return {c.r, c.g, c.b}; }

// The AI_MATKEY macros expand to the key, type and index taken here. On failure the colour is left
// untouched, so callers can pass a field that already holds its default.
bool GetColor(const aiMaterial& material, const char* key, unsigned type, unsigned index, KyrColorRGB& color) {
    aiColor4D value;
    if (material.Get(key, type, index, value) != AI_SUCCESS) return false;
    color = ToKyr(value);
    return true;
}

// The fallback covers both a missing value, as Get then leaves the variable alone, and one that is
// NaN or infinite.
float GetFloat(const aiMaterial& material, const char* key, unsigned type, unsigned index, float fallback) {
    float value = fallback;
    material.Get(key, type, index, value);
    return std::isfinite(value) ? value : fallback;
}

KyrColorRGB Scaled(const KyrColorRGB& c, float s) { return {c.r * s, c.g * s, c.b * s}; }

// The player looks images up by their name cut before its second ".", so a
// name keeps one dot, before its extension; path separators go too.
std::string ImageName(const std::string& stem, const std::string& extension) {
    // The stem "wood.v2" with the extension "png" gives "wood_v2.png". The extension is added as
    // it is, so callers pass it without a dot.
    std::string clean = stem;
    for (char& c : clean)
        if (c == '.' || c == '/' || c == '\\' || std::iscntrl(static_cast<unsigned char>(c))) c = '_';
    if (clean.empty()) clean = "texture";
    return clean + "." + extension;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

KyrMaterialState* MaterialState(const aiMaterial& material) {
    auto* state = new KyrMaterialState();
    KyrColorRGB diffuse = state->diffuse;
    // Diffuse has to be settled before ambient, which may copy it. An ambient colour that the
    // material does store is kept, even when it is black.
    if (GetColor(material, AI_MATKEY_COLOR_DIFFUSE, diffuse)) state->diffuse = diffuse;
    // Without an ambient colour of its own a material takes its diffuse
    // colour in ambient light, as modelling tools show it.
    if (!GetColor(material, AI_MATKEY_COLOR_AMBIENT, state->ambient)) state->ambient = state->diffuse;
    KyrColorRGB specular;
    // The strength scales the colour because the state has one specular value for both: 0.5 at
    // strength 0.4 becomes 0.2.
    if (GetColor(material, AI_MATKEY_COLOR_SPECULAR, specular))
        state->specular = Scaled(specular, GetFloat(material, AI_MATKEY_SHININESS_STRENGTH, 1.0f));
    GetColor(material, AI_MATKEY_COLOR_EMISSIVE, state->emissive);
    state->shininess = std::clamp(GetFloat(material, AI_MATKEY_SHININESS, state->shininess), 0.0f, 128.0f);
    state->alpha = std::clamp(GetFloat(material, AI_MATKEY_OPACITY, 1.0f), 0.0f, 1.0f);
    return state;
}

KyrBlendingState* AlphaBlending() {
    auto* blending = new KyrBlendingState();
    blending->enabled = true;
    blending->src_func = KyrBlendingState::SRC_ALPHA;
    blending->dst_func = KyrBlendingState::ONE_MINUS_SRC_ALPHA;
    return blending;
}

// Clamp and decal both count as clamping, and other modes, mirror among them, as wrapping. Mirror
// in u with clamp in v gives WRAP_S_CLAMP_T.
int32_t UVMode(aiTextureMapMode u, aiTextureMapMode v) {
    const bool wrap_s = u != aiTextureMapMode_Clamp && u != aiTextureMapMode_Decal;
    const bool wrap_t = v != aiTextureMapMode_Clamp && v != aiTextureMapMode_Decal;
    if (wrap_s && wrap_t) return KyrTexture::WRAP_S_WRAP_T;
    if (wrap_s) return KyrTexture::WRAP_S_CLAMP_T;
    if (wrap_t) return KyrTexture::CLAMP_S_WRAP_T;
    return KyrTexture::CLAMP_S_CLAMP_T;
}

}  // namespace

// For "models/chair.fbx" the folder is "models", where texture files are looked for, and the stem
// is "chair", which begins the names of embedded images.
MaterialConverter::MaterialConverter(const aiScene& scene, const std::string& model_path, ConvertedScene& out)
    : scene_(scene),
      model_folder_(std::filesystem::path(model_path).parent_path().string()),
      model_stem_(std::filesystem::path(model_path).stem().string()),
      out_(out) {}

// Converts a material the first time its index is asked for and returns the stored list
// afterwards, so its dropped-texture notes are not repeated for each mesh that uses it. An index
// without a material gets an empty list, which is stored too but not counted.
const std::vector<KyrRef<KyrRenderState>>& MaterialConverter::States(unsigned index) {
    auto found = converted_.find(index);
    if (found != converted_.end()) return found->second;
    std::vector<KyrRef<KyrRenderState>> states;
    if (index < scene_.mNumMaterials && scene_.mMaterials[index]) {
        const aiMaterial& material = *scene_.mMaterials[index];
        states = Convert(material, ModelObjectName(material.GetName().C_Str(), "material " + std::to_string(index)));
        ++out_.summary.materials;
    }
    // This has to run before the list is moved into the cache below, which would leave nothing to
    // search.
    textured_[index] = std::any_of(states.begin(), states.end(), [](const KyrRef<KyrRenderState>& state) {
        return state->GetStateType() == KyrRenderState::TEXTURE;
    });
    return converted_.emplace(index, std::move(states)).first->second;
}

bool MaterialConverter::IsTextured(unsigned index) {
    // Called for its side effect: the flag read next is set while the material is converted.
    States(index);
    return textured_[index];
}

std::vector<KyrRef<KyrRenderState>> MaterialConverter::Convert(const aiMaterial& material, const std::string& name) {
    std::vector<KyrRef<KyrRenderState>> states;
    KyrRef<KyrMaterialState> colours = MaterialState(material);
    colours->SetName(name.c_str());
    states.emplace_back(colours.Get());
    // An opaque material gets no blending state; opacity 0.5, for instance, adds one.
    if (colours->alpha < 1.0f) states.emplace_back(AlphaBlending());
    int two_sided = 0;
    // The flag must be both present and non-zero. Culling is then switched off so that back faces
    // are drawn; other materials get no cull state at all.
    if (material.Get(AI_MATKEY_TWOSIDED, two_sided) == AI_SUCCESS && two_sided) {
        auto* cull = new KyrCullState();
        cull->enabled = false;
        states.emplace_back(cull);
    }
    if (KyrTexture* texture = DiffuseTexture(material, name)) {
        auto* textures = new KyrTextureState();
        textures->SetTexture(0, texture);
        states.emplace_back(textures);
    }
    // Each of these types that has a texture is reported once per material, so the user can see
    // why the model looks different.
    for (aiTextureType other : {aiTextureType_NORMALS, aiTextureType_SPECULAR, aiTextureType_EMISSIVE,
                                aiTextureType_OPACITY, aiTextureType_METALNESS, aiTextureType_DIFFUSE_ROUGHNESS,
                                aiTextureType_AMBIENT_OCCLUSION, aiTextureType_LIGHTMAP})
        if (material.GetTextureCount(other) > 0)
            out_.summary.Drop("material '" + name + "': " + aiTextureTypeToString(other) + " texture",
                              "only the diffuse (base colour) texture is drawn");
    return states;
}

KyrTexture* MaterialConverter::DiffuseTexture(const aiMaterial& material, const std::string& material_name) {
    // Some materials, such as glTF's, carry their main colour texture as base color; that type is
    // tried only when there is no diffuse one.
    aiTextureType type = aiTextureType_DIFFUSE;
    if (material.GetTextureCount(type) == 0) type = aiTextureType_BASE_COLOR;
    if (material.GetTextureCount(type) == 0) return nullptr;
    aiString path;
    // Wrapping and set 0 are preset because GetTexture leaves them as they are when the material
    // does not state them.
    aiTextureMapMode modes[2] = {aiTextureMapMode_Wrap, aiTextureMapMode_Wrap};
    unsigned uv_set = 0;
    if (material.GetTexture(type, 0, &path, nullptr, &uv_set, nullptr, nullptr, modes) != AI_SUCCESS) return nullptr;
    // The set is counted from 0 in Assimp and from 1 in the message, so index 1 is reported as set
    // 2. The texture is still made.
    if (uv_set != 0)
        out_.summary.Drop("material '" + material_name + "': texture-coordinate set " + std::to_string(uv_set + 1) +
                              " of its texture",
                          "the texture is drawn with the first set");
    const std::string image_name = ImageFor(path.C_Str(), material_name);
    if (image_name.empty()) return nullptr;
    // A reference into the map, so the assignment below also stores the texture for later
    // materials. The map's own reference keeps the texture alive while a plain pointer is
    // returned.
    KyrRef<KyrTexture>& texture = textures_by_image_[image_name];
    if (!texture) {
        auto* image = new KyrImage();
        image->SetName(image_name.c_str());
        texture = new KyrTexture(image);
        texture->SetName(image_name.c_str());
        texture->apply = KyrTexture::APPLY_MODULATE;
        texture->filter = KyrTexture::FILTER_LINEAR;
        texture->uv_mode = UVMode(modes[0], modes[1]);
        ++out_.summary.textures;
    }
    return texture.Get();
}

// Returns the name of the image behind a texture path and adds the image to the output the first
// time the path is seen. An empty name means there is no usable image; it is remembered as well,
// so a missing file is reported once, under the first material that asked for it.
std::string MaterialConverter::ImageFor(const std::string& path, const std::string& material_name) {
    if (auto known = image_by_path_.find(path); known != image_by_path_.end()) return known->second;
    std::string name;
    if (const aiTexture* embedded = scene_.GetEmbeddedTexture(path.c_str())) {
        name = EmbeddedImage(*embedded, path);
    } else {
        std::string relative = path;
        // Backslashes are separators only on Windows; without this, filename() elsewhere would
        // return the whole of a path like C:\art\wood.PNG instead of wood.PNG.
        std::replace(relative.begin(), relative.end(), '\\', '/');
        std::filesystem::path source = std::filesystem::path(model_folder_) / relative;
        std::error_code missing;
        // Tools often store the path on the modeller's machine: the file of
        // that name beside the model is meant.
        if (!std::filesystem::is_regular_file(source, missing))
            source = std::filesystem::path(model_folder_) / std::filesystem::path(relative).filename();
        if (std::filesystem::is_regular_file(source, missing)) {
            // extension() includes its dot, which is cut because ImageName adds one. Without an
            // extension the cut starts at 0, since substr(1) on an empty string throws.
            name = ImageName(source.stem().string(), Lower(source.extension().string().substr(
                                                         source.extension().empty() ? 0 : 1)));
            // An image from disk carries its source path and no bytes; an embedded one carries
            // bytes and no path.
            out_.images.push_back({name, {}, source.string()});
        } else {
            out_.summary.Drop("material '" + material_name + "': texture '" + path + "'",
                              "no such file beside the model");
        }
    }
    image_by_path_[path] = name;
    return name;
}

std::string MaterialConverter::EmbeddedImage(const aiTexture& texture, const std::string& path) {
    // The number is the count of paths finished so far. The caller records each path after this
    // returns, so every new path gets another number: the first image of "chair" is
    // "chair_texture0". Files and failed textures count too, so numbers can be skipped.
    const std::string stem = model_stem_ + "_texture" + std::to_string(image_by_path_.size());
    if (!texture.pcData || texture.mWidth == 0) {
        out_.summary.Drop("embedded texture '" + path + "'", "it holds no data");
        return {};
    }
    // A height of 0 is Assimp's mark for compressed data, and mWidth is then its size in bytes,
    // not pixels. This case must therefore come before the size limit below, which a JPEG of
    // 200000 bytes would fail.
    if (texture.mHeight == 0) {
        // Compressed: the file's own bytes, when the player reads the format.
        const std::string hint = Lower(texture.achFormatHint);
        if (hint != "png" && hint != "jpg" && hint != "jpeg") {
            out_.summary.Drop("embedded texture '" + path + "'",
                              "its format '" + hint + "' is neither PNG nor JPEG, which the player reads");
            return {};
        }
        const std::string name = ImageName(stem, hint == "jpeg" ? "jpg" : hint);
        const auto* bytes = reinterpret_cast<const uint8_t*>(texture.pcData);
        out_.images.push_back({name, std::vector<uint8_t>(bytes, bytes + texture.mWidth), {}});
        return name;
    }
    if (texture.mWidth > kMaxTextureSide || texture.mHeight > kMaxTextureSide) {
        // The text repeats the value of kMaxTextureSide and has to change with it.
        out_.summary.Drop("embedded texture '" + path + "'", "larger than 16384 pixels a side");
        return {};
    }
    // Raw texels (BGRA) become a PNG.
    std::vector<uint8_t> rgba;
    rgba.reserve(size_t(texture.mWidth) * texture.mHeight * 4);
    // aiTexel stores blue first, so the channels are picked by name instead of copying the memory.
    // At the size limit this makes 16384 x 16384 x 4 bytes, or 1 GiB.
    for (size_t i = 0; i < size_t(texture.mWidth) * texture.mHeight; ++i) {
        const aiTexel& t = texture.pcData[i];
        rgba.insert(rgba.end(), {t.r, t.g, t.b, t.a});
    }
    SceneImage image{ImageName(stem, "png"), {}, {}};
    std::string error;
    // The image joins the output only after encoding succeeds; on failure the encoder's message
    // becomes the reason in the summary.
    if (!encode_png(rgba.data(), int(texture.mWidth), int(texture.mHeight), 4, image.bytes, error)) {
        out_.summary.Drop("embedded texture '" + path + "'", error);
        return {};
    }
    out_.images.push_back(std::move(image));
    // The name is read from the stored image because the local one has been moved from.
    return out_.images.back().name;
}

}  // namespace vistrada::tools
