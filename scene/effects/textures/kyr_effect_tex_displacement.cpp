/*
 * Samples the target mesh's texture once for each grid cell and draws the cells as coloured quads.
 * DrawEffect fetches the pixels through MeshTexturePixels, has GenerateBoxes refill the vertex
 * buffer, and submits it, so changed fields or pixels show at the next draw. GenerateBoxes walks
 * the grid row by row and lets WriteBox choose the faces, while BoxWriter appends them and carries
 * the write position from cell to cell. The buffer is reserved for the worst case beforehand,
 * because nothing checks bounds while writing.
 */
#include "scene/effects/textures/kyr_effect_tex_displacement.h"

#include <algorithm>

#include "scene/core/host_context.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/effects/kyr_effect_draw_api.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "scene/states/kyr_texture_state.h"
#include "scene/textures/kyr_image.h"
#include "scene/textures/kyr_texture.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrEffectTexDisplacement, KyrEffectState);
KYR_STREAMED_CLASS(KyrEffectTexDisplacement);
KYR_FIELD_TABLE(KyrEffectTexDisplacement);

namespace {
using Displacement = KyrEffectTexDisplacement;
}

KyrFieldTable KyrEffectTexDisplacement::Fields() {
    using T = KyrFieldType;
    static const KyrField fields[] = {
        {nullptr, "grid_width", T::kFloat, KYR_FIELD_ADDRESS(Displacement, grid_width), 10240},
        {nullptr, "grid_depth", T::kFloat, KYR_FIELD_ADDRESS(Displacement, grid_depth), 10241},
        {nullptr, "cells_x", T::kInt, KYR_FIELD_ADDRESS(Displacement, cells_x), 10242},
        {nullptr, "cells_y", T::kInt, KYR_FIELD_ADDRESS(Displacement, cells_y), 10243},
        {nullptr, "height_base", T::kFloat, KYR_FIELD_ADDRESS(Displacement, height_base), 10244},
        {nullptr, "height_scale", T::kFloat, KYR_FIELD_ADDRESS(Displacement, height_scale), 10245},
        {nullptr, "color", T::kColor, KYR_FIELD_ADDRESS(Displacement, color), 10246},
        {nullptr, "color_key", T::kBool, KYR_FIELD_ADDRESS(Displacement, color_key), 10247},
        {nullptr, "key_color", T::kColor, KYR_FIELD_ADDRESS(Displacement, key_color), 10248},
        {nullptr, "relief_mode", T::kInt, KYR_FIELD_ADDRESS(Displacement, relief_mode), 10249},
    };
    return fields;
}

KyrEffectTexDisplacement::KyrEffectTexDisplacement() { AddFieldProperties(*this, Fields()); }

void KyrEffectTexDisplacement::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrEffectState::Load(stream, link);
    LoadFields(*this, Fields(), stream);
}

void KyrEffectTexDisplacement::Save(KyrStream& stream) {
    KyrEffectState::Save(stream);
    SaveFields(*this, Fields(), stream);
}

std::unique_ptr<KyrStringTree> KyrEffectTexDisplacement::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildEffectStateTree, kKyrEffectTexDisplacementType);
}

int32_t KyrEffectTexDisplacement::MemoryUsed() const {
    return KyrEffectState::MemoryUsed() + static_cast<int32_t>(sizeof(Displacement) - sizeof(KyrEffectState)) +
           int32_t(vertices_.Bytes());
}

int32_t KyrEffectTexDisplacement::DiskUsed() const {
    return KyrEffectState::DiskUsed() + FieldsDiskSize(*this, Fields());
}

// ---- The pixels ----

bool MeshTexturePixels(const KyrTriMesh& mesh, HostImagePixels& pixels) {
    // The texture state, the texture on unit 0 and its image may each be absent, and every step
    // passes a null on to the next.
    const auto* textures = static_cast<const KyrTextureState*>(mesh.GetState(KyrRenderState::TEXTURE));
    const KyrTexture* texture = textures ? textures->GetTexture(0) : nullptr;
    const KyrImage* image = texture ? texture->GetImage() : nullptr;
    if (!image || !image->GetFrameworkPixels(pixels)) return false;
    // GenerateBoxes steps 4 bytes a pixel and reads alpha from the fourth, so other formats are
    // refused. An empty image is refused too, as clamping to width − 1 would give −1. The pixels
    // may already be filled in when this returns false, so callers must go by the result.
    return pixels.bytes_per_pixel == 4 && pixels.width > 0 && pixels.height > 0 && pixels.data;
}

// ---- The boxes ----

namespace {

struct Corner {
    float x, y, z;
};

// Appends faces at a moving output pointer. It keeps only a pointer to the colour, which must
// outlive the writer, and the caller must have made room for every face.
class BoxWriter {
public:
    BoxWriter(float* out, const float rgba[4]) : out_(out), rgba_(rgba) {}

    void Face(float nx, float ny, float nz, const Corner (&corners)[4]) {
        for (const Corner& c : corners) {
            // Colour, normal, position: the order that kC4fN3fV3f in DrawEffect expects, 40 floats
            // for a face.
            out_ = std::copy_n(rgba_, 4, out_);
            *out_++ = nx;
            *out_++ = ny;
            *out_++ = nz;
            *out_++ = c.x;
            *out_++ = c.y;
            *out_++ = c.z;
        }
        vertices_ += 4;
    }
    int32_t Vertices() const { return vertices_; }
    float* End() const { return out_; }

private:
    float* out_;
    const float* rgba_;
    int32_t vertices_ = 0;
};

// A cell's box: a raised top with four sides, a sunk floor with four sides,
// or at height 0 a flat quad facing both ways.
void WriteBox(BoxWriter& w, float x0, float y0, float x1, float y1, float h, int32_t relief_mode) {
    // For positive cell sizes, each face lists its corners counter-clockwise as seen from the side
    // its normal points to. Sunk boxes need their own corner order for this, because a negative h
    // turns the raised order round.
    if (h > 0.0f) {
        // A cell ruled out by the relief mode writes nothing at all, not even a flat quad.
        if (relief_mode == KyrEffectTexDisplacement::kSunkOnly) return;
        w.Face(0, 0, 1, {{x0, y0, h}, {x1, y0, h}, {x1, y1, h}, {x0, y1, h}});
        w.Face(0, -1, 0, {{x0, y0, h}, {x0, y0, 0}, {x1, y0, 0}, {x1, y0, h}});
        w.Face(0, 1, 0, {{x1, y1, h}, {x1, y1, 0}, {x0, y1, 0}, {x0, y1, h}});
        w.Face(-1, 0, 0, {{x0, y1, h}, {x0, y1, 0}, {x0, y0, 0}, {x0, y0, h}});
        w.Face(1, 0, 0, {{x1, y0, h}, {x1, y0, 0}, {x1, y1, 0}, {x1, y1, h}});
    } else if (h < 0.0f) {
        if (relief_mode == KyrEffectTexDisplacement::kRaisedOnly) return;
        w.Face(0, 0, -1, {{x0, y0, h}, {x0, y1, h}, {x1, y1, h}, {x1, y0, h}});
        w.Face(0, -1, 0, {{x0, y0, h}, {x1, y0, h}, {x1, y0, 0}, {x0, y0, 0}});
        w.Face(0, 1, 0, {{x1, y1, h}, {x0, y1, h}, {x0, y1, 0}, {x1, y1, 0}});
        w.Face(-1, 0, 0, {{x0, y1, h}, {x0, y0, h}, {x0, y0, 0}, {x0, y1, 0}});
        w.Face(1, 0, 0, {{x1, y0, h}, {x1, y1, h}, {x1, y1, 0}, {x1, y0, 0}});
    } else {
        w.Face(0, 0, 1, {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}});
        w.Face(0, 0, -1, {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}});
    }
}

// A box has five faces of 4 corners, as its side at z = 0 stays open. A flat cell uses just 8
// vertices.
constexpr int32_t kMaxVerticesPerCell = 20;

}  // namespace

// Cell counts above kMaxCells are cut down, while counts below 1 produce nothing. The result may
// be well under the reserved size, since keyed, suppressed and flat cells write less than a full
// box.
int32_t KyrEffectTexDisplacement::GenerateBoxes(const HostImagePixels* pixels) {
    const int32_t nx = std::min(cells_x, kMaxCells);
    const int32_t ny = std::min(cells_y, kMaxCells);
    if (nx < 1 || ny < 1) return 0;
    // The default 64 × 64 grid reserves 64 · 64 · 20 · 10 = 819200 floats.
    const size_t needed = size_t(nx) * size_t(ny) * kMaxVerticesPerCell * kFloatsPerVertex;
    if (!vertices_.Reserve(needed, "KyrEffectTexDisplacement")) return 0;

    static constexpr uint8_t kGrey[4] = {128, 128, 128, 128};
    // Without pixels the image counts as 1 × 1, which keeps the sampling arithmetic valid while
    // every cell reads kGrey.
    const int32_t width = pixels ? pixels->width : 1;
    const int32_t height = pixels ? pixels->height : 1;
    const float w = grid_width / float(nx);
    const float d = grid_depth / float(ny);
    // Each cell reads a single pixel, with no averaging. An image 128 wide over 64 cells gives du
    // = 2, so cell 5 reads column 10; one 32 wide gives 0.5, so cells 10 and 11 share column 5.
    const float du = float(width) / float(nx);
    const float dv = float(height) / float(ny);
    // Integer halves put a grid line at the origin. An even count is centred, while 5 cells run
    // from −2w to 3w.
    const int32_t hx = nx / 2;
    const int32_t hy = ny / 2;
    float* out = vertices_.data();
    int32_t vertices = 0;
    for (int32_t j = 0; j < ny; ++j) {
        // The clamp keeps float rounding from stepping past the last row.
        const int32_t row = std::min(int32_t(float(j) * dv), height - 1);
        for (int32_t i = 0; i < nx; ++i) {
            const int32_t column = std::min(int32_t(float(i) * du), width - 1);
            const uint8_t* p = pixels ? pixels->data + (size_t(row) * size_t(width) + size_t(column)) * 4 : kGrey;
            // With the default base 0 and scale 10, alpha 128 gives about 5.02 and alpha 0 gives
            // exactly 0, the flat case. A base of −5 would make alpha 0 sink to −5 and alpha 255
            // rise to 5.
            const float h = float(p[3]) / 255.0f * height_scale + height_base;
            // The comparison is exact, so a key component has to equal some byte divided by 255.
            // The default key matches bytes 255, 0, 255, whereas 0.3 falls between 76/255 and
            // 77/255 and matches no pixel.
            if (color_key && float(p[0]) / 255.0f == key_color.r && float(p[1]) / 255.0f == key_color.g &&
                float(p[2]) / 255.0f == key_color.b)
                continue;
            // The pixel's alpha has already served as height, so the colour is made opaque.
            const float rgba[4] = {float(p[0]) * color.r / 255.0f, float(p[1]) * color.g / 255.0f,
                                   float(p[2]) * color.b / 255.0f, 1.0f};
            const float x0 = float(i - hx) * w;
            const float y0 = float(j - hy) * d;
            BoxWriter writer(out, rgba);
            WriteBox(writer, x0, y0, x0 + w, y0 + d, h, relief_mode);
            // The next cell continues where this one ended, so skipped cells leave no gap in the
            // buffer.
            out = writer.End();
            vertices += writer.Vertices();
        }
    }
    return vertices;
}

bool KyrEffectTexDisplacement::DrawEffect() {
    // Checked before the target and the draw API, so an empty grid returns false even when there
    // is nothing to draw on.
    if (cells_x < 1 || cells_y < 1) return false;
    const auto* mesh = KyrCast<KyrTriMesh>(GetTarget());
    KyrEffectDrawApi* api = KyrEffectDrawApi::Get();
    if (!mesh || !api) return true;
    HostImagePixels pixels;
    const bool has_pixels = MeshTexturePixels(*mesh, pixels);
    api->Disable(KyrEffectDrawApi::kTexture2D);
    // Colour material makes lighting take the ambient and diffuse colours from each vertex, so the
    // cell colours show on lit surfaces. It is switched off after the draw so that later geometry
    // is not tinted by vertex colours.
    api->Enable(KyrEffectDrawApi::kColorMaterial);
    api->ColorMaterial(KyrEffectDrawApi::kFrontAndBack, KyrEffectDrawApi::kAmbientAndDiffuse);
    const int32_t count = GenerateBoxes(has_pixels ? &pixels : nullptr);
    api->DrawInterleaved(KyrEffectDrawApi::kC4fN3fV3f, KyrEffectDrawApi::kQuads, vertices_.data(), count);
    api->Disable(KyrEffectDrawApi::kColorMaterial);
    return true;
}

}  // namespace vistrada
