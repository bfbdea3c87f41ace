// KyrTexture: how one image is sampled and combined on its texture unit:
// perspective correction, the apply mode and its colour, wrapping, filtering
// and mipmapping, environment mapping, the border colour and the texture
// combiner's functions, sources, operands and scales.
//
// The record is the fields in stream order, then the image's link id. The
// environment map, border colour and combiner fields came after format 1.02:
// older streams leave them at their defaults.
#pragma once

#include "scene/core/kyr_field.h"
#include "scene/textures/kyr_image.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrTexture);

class KyrTexture : public KyrObject {
public:
    enum Correction : int32_t { CORRECTION_AFFINE, CORRECTION_PERSPECTIVE };
    enum Apply : int32_t { APPLY_REPLACE, APPLY_DECAL, APPLY_MODULATE, APPLY_BLEND, APPLY_ADD, APPLY_COMBINE };
    enum UVMode : int32_t {
        CLAMP_S_CLAMP_T,
        CLAMP_S_WRAP_T,
        WRAP_S_CLAMP_T,
        WRAP_S_WRAP_T,
        CLAMP_BORDER_S_CLAMP_BORDER_T,
    };
    enum Filter : int32_t { FILTER_NEAREST, FILTER_LINEAR };
    enum Mipmap : int32_t {
        MIPMAP_NONE,
        MIPMAP_NEAREST,
        MIPMAP_LINEAR,
        MIPMAP_NEAREST_NEAREST,
        MIPMAP_NEAREST_LINEAR,
        MIPMAP_LINEAR_NEAREST,
        MIPMAP_LINEAR_LINEAR,
    };
    enum Envmap : int32_t { ENVMAP_NONE, ENVMAP_IGNORE, ENVMAP_SPHERE };
    enum CombineFunction : int32_t {
        COMBINE_REPLACE,
        COMBINE_MODULATE,
        COMBINE_ADD,
        COMBINE_ADD_SIGNED,
        COMBINE_SUBTRACT,
        COMBINE_INTERPOLATE,
        COMBINE_DOT3_RGB,
        COMBINE_DOT3_RGBA,
    };
    enum CombineSource : int32_t { SOURCE_TEXTURE, SOURCE_PRIMARY_COLOR, SOURCE_CONSTANT, SOURCE_PREVIOUS };
    enum CombineOperand : int32_t {
        OPERAND_SRC_COLOR,
        OPERAND_ONE_MINUS_SRC_COLOR,
        OPERAND_SRC_ALPHA,
        OPERAND_ONE_MINUS_SRC_ALPHA,
    };
    enum CombineScale : int32_t { SCALE_ONE, SCALE_TWO, SCALE_FOUR };
    // The first format with the environment map and the combiner.
    static constexpr int32_t kCombinerVersion = 103;

    KyrTexture();
    explicit KyrTexture(KyrImage* image);
    // Every live renderer gives up its graphics name for the texture.
    ~KyrTexture() override;

    static const KyrTypeRecord& ClassType() { return kKyrTextureType; }
    // The fields in stream order, with labels and property ids.
    static KyrFieldTable Fields();

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrTextureType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Link(KyrStream& stream, KyrStreamLink& link) override;
    bool Register(KyrStream& stream) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    // With an image: the host's gizmo named after the texture ("?" without a
    // name) receives the image's parameter. Reports 0.
    int32_t PublishHost(HostContext* context) override;
    KyrObject* FindByName(const char* name) override;
    void FindAllByName(const char* name, std::vector<KyrObject*>& found) override;

    // The controllers, whatever their mode, then the image's time update.
    void UpdateTime(float time);

    KyrImage* GetImage() const { return image_.Get(); }
    void SetImage(KyrImage* image) { image_ = image; }

    static std::unique_ptr<KyrStringTree> BuildTextureTree(const KyrObject& object);

    int32_t correction = CORRECTION_PERSPECTIVE;
    int32_t apply = APPLY_REPLACE;
    KyrColorRGB blend_color;
    int32_t uv_mode = CLAMP_S_CLAMP_T;
    int32_t filter = FILTER_NEAREST;
    int32_t mipmap = MIPMAP_NONE;
    int32_t envmap = ENVMAP_NONE;
    float priority = 1.0f;   // residency priority
    uint32_t renderer_slot = 0;  // the renderer's; not streamed
    KyrColorRGB border_color;
    int32_t combine_function_rgb = COMBINE_REPLACE;
    int32_t combine_function_alpha = COMBINE_REPLACE;
    int32_t combine_source[6] = {};   // RGB 0, 1, 2, then alpha 0, 1, 2
    int32_t combine_operand[6] = {};  // likewise
    int32_t combine_scale_rgb = SCALE_ONE;
    int32_t combine_scale_alpha = SCALE_ONE;

private:
    KyrRef<KyrImage> image_;
};

}  // namespace vistrada
