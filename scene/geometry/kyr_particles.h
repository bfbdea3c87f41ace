// KyrParticles: a geometry whose vertices are particle centres, each with a
// half-size. Before every draw it builds each active particle as a square
// facing the renderer's camera into a triangle mesh it owns (the quad mesh)
// and hands itself to the renderer's particle operation, which draws that
// mesh with the particles' world and render states.
//
// The quad mesh is sized once for the drawn particles (indices and texture
// coordinates fixed, four corners and two triangles per particle); each frame
// only its corner positions, normals and colours are rewritten, so drawing
// allocates nothing unless the number of drawn particles changes.
#pragma once

#include <array>
#include <vector>

#include "scene/geometry/kyr_tri_mesh.h"

namespace vistrada {

class KyrCamera;

KYR_DECLARE_TYPE(KyrParticles);

class KyrParticles : public KyrGeometry {
public:
    // The texture-coordinate sets the quad mesh may get: units 0 to 3, then
    // the bump set.
    static constexpr int kQuadTextureSets = 5;

    KyrParticles();
    ~KyrParticles() override;

    static const KyrTypeRecord& ClassType() { return kKyrParticlesType; }

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrParticlesType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Link(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;

    // ---- KyrSpatial operations ----
    // Builds the quads for the renderer's camera, applies the states, then
    // the renderer's particle operation.
    void Draw(KyrRenderer& renderer) override;

    // The particles moved and drawn: the active quantity, but never below 0
    // nor beyond the centres or sizes there are.
    int32_t GetDrawnQuantity() const;
    int32_t GetActiveQuantity() const { return active_quantity_; }
    void SetActiveQuantity(int32_t quantity) { active_quantity_ = quantity; }
    float GetSizeAdjust() const { return size_adjust_; }
    void SetSizeAdjust(float adjust) { size_adjust_ = adjust; }
    std::vector<float>& Sizes() { return sizes_; }
    const std::vector<float>& Sizes() const { return sizes_; }
    bool UsesTexture(int set) const { return set >= 0 && set < kQuadTextureSets && use_texture_[size_t(set)]; }
    void SetUseTexture(int set, bool use);

    // Sizes the quad mesh for the drawn particles when it does not fit them
    // (the only allocation), then writes the corners facing the camera.
    void GenerateQuads(const KyrCamera& camera);
    // The mesh of the last GenerateQuads (null before the first).
    KyrTriMesh* GetQuadMesh() const { return quad_mesh_.Get(); }

    static std::unique_ptr<KyrStringTree> BuildParticlesTree(const KyrObject& object);

private:
    // The shape the quad mesh was built for.
    struct QuadShape {
        int32_t particles = -1;
        bool normals = false;
        bool colors = false;
        std::array<bool, kQuadTextureSets> texture_sets{};
        bool operator==(const QuadShape&) const = default;
    };
    QuadShape WantedQuadShape() const;
    void BuildQuadMesh(const QuadShape& shape);

    int32_t active_quantity_ = 0;
    std::vector<float> sizes_;
    float size_adjust_ = 0.0f;
    KyrRef<KyrTriMesh> quad_mesh_;
    QuadShape quad_shape_;
    std::array<bool, kQuadTextureSets> use_texture_{};
};

}  // namespace vistrada
