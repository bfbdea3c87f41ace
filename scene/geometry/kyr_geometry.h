// KyrGeometry: the base of the drawable leaves.
//
// A geometry references its vertex data in shared containers (positions,
// normals, colours, five texture-coordinate sets), keeps a model bound, the
// effective render states resolved for it from the tree (one per state type)
// and the shader objects that draw it.
//
// A constructed geometry starts with empty containers; a loaded one has null
// references where the saved containers were empty (empty containers are not
// saved). Everything here treats null and empty alike.
#pragma once

#include <array>

#include "scene/shaders/kyr_pixel_shader.h"
#include "scene/shaders/kyr_shader_constants.h"
#include "scene/geometry/kyr_smart_data_container.h"
#include "scene/core/kyr_spatial.h"
#include "scene/shaders/kyr_vertex_shader.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrGeometry);

class KyrGeometry : public KyrSpatial {
public:
    static constexpr int kTextureSets = 5;

    ~KyrGeometry() override;

    static const KyrTypeRecord& ClassType() { return kKyrGeometryType; }

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrGeometryType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Link(KyrStream& stream, KyrStreamLink& link) override;
    bool Register(KyrStream& stream) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;

    // ---- KyrSpatial operations ----
    // Applies the effective states and selects the programs once they have
    // been resolved; the leaf kinds then call their renderer operation.
    void Draw(KyrRenderer& renderer) override;
    void UpdateWorldData(float time) override;
    // The model bound moved by the local rotation, the largest local scale
    // component and the local translation.
    void UpdateWorldBound() override;
    void UpdateRenderState(KyrStateStack& stack) override;

    // ---- Operations added by KyrGeometry, in slot order ----
    virtual void UpdateModelBound();
    virtual void UpdateModelNormals();
    virtual void ChooseBufferKinds();
    virtual void BuildNormalSharing();

    // Replaces the data; a non-empty vertex container recomputes the bound.
    void SetData(int32_t vertex_quantity, KyrSmartVector3fDataContainer* vertices,
                 KyrSmartVector3fDataContainer* normals, KyrSmartColorRGBDataContainer* colors,
                 const std::array<KyrSmartVector2fDataContainer*, kTextureSets>& texture_coordinates = {});

    int32_t GetVertexQuantity() const { return vertex_quantity_; }
    KyrSmartVector3fDataContainer* GetVertices() const { return vertices_.Get(); }
    KyrSmartVector3fDataContainer* GetNormals() const { return normals_.Get(); }
    void SetNormals(KyrSmartVector3fDataContainer* normals) { normals_ = normals; }
    KyrSmartColorRGBDataContainer* GetColors() const { return colors_.Get(); }
    KyrSmartVector2fDataContainer* GetTextureCoordinates(int set) const;
    const KyrSphere& GetModelBound() const { return model_bound_; }
    void SetModelBound(const KyrSphere& bound) { model_bound_ = bound; }

    // By state type; all null until render states have been propagated.
    const KyrRef<KyrRenderState>* GetEffectiveStates() const { return effective_states_.data(); }
    KyrRenderState* GetEffectiveState(int32_t type) const;
    bool HasResolvedStates() const { return bool(effective_states_[0]); }

    KyrVertexShader* GetVertexShader() const { return vertex_shader_.Get(); }
    KyrPixelShader* GetPixelShader() const { return pixel_shader_.Get(); }
    KyrShaderConstants* GetVertexShaderConstants() const { return vertex_constants_.Get(); }
    KyrShaderConstants* GetPixelShaderConstants() const { return pixel_constants_.Get(); }
    void SetShaders(KyrVertexShader* vertex_shader, KyrShaderConstants* vertex_constants,
                    KyrPixelShader* pixel_shader, KyrShaderConstants* pixel_constants);

    static std::unique_ptr<KyrStringTree> BuildGeometryTree(const KyrObject& object);

    // Set for geometry whose vertices are already in world space (skinned
    // meshes): the renderer then draws it with the identity, not its world.
    bool draws_in_world = false;

protected:
    KyrGeometry();
    // The geometry's stream fields; a mesh whose normals are rebuilt on load
    // writes 0 for them.
    void SaveGeometryFields(KyrStream& stream, bool omit_normals);
    // The number of vertices the data really has: the vertex quantity, but
    // no more than the vertex container holds.
    int32_t GetUsableVertexCount() const;

    int32_t vertex_quantity_ = 0;
    KyrRef<KyrSmartVector3fDataContainer> vertices_;
    KyrRef<KyrSmartVector3fDataContainer> normals_;
    KyrRef<KyrSmartColorRGBDataContainer> colors_;
    std::array<KyrRef<KyrSmartVector2fDataContainer>, kTextureSets> texture_coordinates_;
    // The world-data pass reads the bound and the shader constants: they
    // share a cache line.
    KyrSphere model_bound_;
    KyrRef<KyrShaderConstants> vertex_constants_;
    KyrRef<KyrShaderConstants> pixel_constants_;
    KyrRef<KyrVertexShader> vertex_shader_;
    KyrRef<KyrPixelShader> pixel_shader_;
    std::array<KyrRef<KyrRenderState>, KyrRenderState::kTypeCount> effective_states_;
};

}  // namespace vistrada
