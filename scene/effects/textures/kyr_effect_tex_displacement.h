// KyrEffectTexDisplacement: a grid of boxes over the mesh's model space
// whose heights (from alpha) and colours come from the pixels of the image
// on the mesh's first texture unit; without a 32-bit image every cell is
// mid-grey at half height. With the colour key set, cells of the key colour
// leave holes.
//
// The grid holds at most kMaxCells cells a side.
#pragma once

#include <vector>

#include "scene/effects/kyr_effect_buffer.h"
#include "scene/effects/kyr_effect_state.h"

namespace vistrada {

class KyrTriMesh;
struct HostImagePixels;

KYR_DECLARE_TYPE(KyrEffectTexDisplacement);

class KyrEffectTexDisplacement : public KyrEffectState {
public:
    enum ReliefMode : int32_t { kBoth = 0, kRaisedOnly = 1, kSunkOnly = 2 };
    static constexpr int32_t kMaxCells = 256;
    // Colour (rgba), normal and position of each corner.
    static constexpr int32_t kFloatsPerVertex = 10;

    KyrEffectTexDisplacement();

    static const KyrTypeRecord& ClassType() { return kKyrEffectTexDisplacementType; }
    static KyrFieldTable Fields();

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrEffectTexDisplacementType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;

    // ---- KyrEffectState operations ----
    int32_t GetEffectType() const override { return 5; }
    // False when cells x or cells y is below 1.
    bool DrawEffect() override;

    // The boxes for the pixels (none: every pixel 128, 128, 128, 128) as quad
    // vertices; returns the number of vertices.
    int32_t GenerateBoxes(const HostImagePixels* pixels);
    const std::vector<float>& Vertices() const { return vertices_.Elements(); }

    float grid_width = 64.0f;
    float grid_depth = 64.0f;
    int32_t cells_x = 64;
    int32_t cells_y = 64;
    float height_base = 0.0f;
    float height_scale = 10.0f;
    KyrColorRGB color{1.0f, 1.0f, 1.0f};
    bool color_key = false;
    KyrColorRGB key_color{1.0f, 0.0f, 1.0f};
    int32_t relief_mode = kBoth;

private:
    KyrEffectBuffer<float> vertices_;
};

// The 32-bit pixels of the image on the mesh's first texture unit, if any.
bool MeshTexturePixels(const KyrTriMesh& mesh, HostImagePixels& pixels);

}  // namespace vistrada
