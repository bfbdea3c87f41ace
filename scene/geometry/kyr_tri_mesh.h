// KyrTriMesh: triangles over shared vertex data, as a list (primitive type 4,
// three indices per triangle) or a strip (type 5, triangle quantity + 2
// indices), with one smoothing group per triangle.
//
// Meshes with smoothing groups do not store their normals: after loading they
// rebuild them. Normal sharing decides which vertices a triangle's normal
// reaches: a triangle of group 0 reaches its own three corners; a triangle of
// group g reaches, for each corner, every vertex at exactly the corner's
// position whose vertex group (the group of the last non-degenerate triangle
// using it) is g. Normals are sums of unnormalised face normals (length
// proportional to the area); the graphics library normalises them.
#pragma once

#include <array>
#include <vector>

#include "scene/geometry/kyr_geometry.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrTriMesh);

class KyrTriMesh : public KyrGeometry {
public:
    enum PrimitiveType : int32_t { TRIANGLES = 4, TRIANGLE_STRIP = 5 };

    KyrTriMesh() = default;

    static const KyrTypeRecord& ClassType() { return kKyrTriMeshType; }

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrTriMeshType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Link(KyrStream& stream, KyrStreamLink& link) override;
    bool Register(KyrStream& stream) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    // A new mesh sharing this one's data (vertices, normals, colours, texture
    // coordinates, triangle quantity, indices, shaders, smoothing groups).
    KyrObject* Clone() override;
    // Rebuilds the normals of a mesh with smoothing groups and no normals.
    void FinishLoad() override;

    // ---- KyrSpatial and KyrGeometry operations ----
    void Draw(KyrRenderer& renderer) override;
    void UpdateModelNormals() override;
    void ChooseBufferKinds() override;
    void BuildNormalSharing() override;

    // ---- Operation added by KyrTriMesh ----
    virtual void ReleaseNormalSharing();

    int32_t GetPrimitiveType() const { return primitive_type_; }
    void SetPrimitiveType(int32_t type) { primitive_type_ = type; }
    int32_t GetTriangleQuantity() const { return triangle_quantity_; }
    void SetTriangles(int32_t triangle_quantity, KyrSmartIntDataContainer* indices,
                      KyrSmartIntDataContainer* smoothing_groups = nullptr);
    KyrSmartIntDataContainer* GetIndices() const { return indices_.Get(); }
    KyrSmartIntDataContainer* GetSmoothingGroups() const { return smoothing_groups_.Get(); }
    bool HasSmoothingGroups() const { return smoothing_groups_ && smoothing_groups_->GetQuantity() >= 1; }

    // The corners of triangle t; false when the index data does not hold them.
    bool GetCorners(int32_t t, std::array<uint32_t, 3>& corners) const;
    // The triangles the index data really describes: the triangle quantity,
    // but no more than the indices hold (0 for other primitive types).
    int32_t GetUsableTriangleCount() const;

    // The normal-sharing list of triangle t as vertex indices ending with
    // 0xFFFFFFFF (empty for a degenerate triangle), and how many lists exist.
    std::vector<uint32_t> GetNormalSharing(int32_t t) const;
    int32_t GetNormalSharingCount() const { return static_cast<int32_t>(sharing_kind_.size()); }

    static std::unique_ptr<KyrStringTree> BuildTriMeshTree(const KyrObject& object);

private:
    enum SharingKind : uint8_t { kEmpty, kCorners, kClasses };
    static constexpr uint32_t kNoClass = 0xFFFFFFFFu;

    int32_t primitive_type_ = TRIANGLES;
    int32_t triangle_quantity_ = 0;
    KyrRef<KyrSmartIntDataContainer> indices_{new KyrSmartIntDataContainer()};
    KyrRef<KyrSmartIntDataContainer> smoothing_groups_{new KyrSmartIntDataContainer()};

    // Normal sharing, stored compactly: per triangle its kind and either its
    // corners or, per corner, the class of vertices sharing that corner's
    // (position, group) key; the classes list their vertices.
    std::vector<uint8_t> sharing_kind_;
    std::vector<std::array<uint32_t, 3>> sharing_entries_;
    std::vector<uint32_t> class_start_;
    std::vector<uint32_t> class_vertices_;
    std::vector<uint32_t> vertex_class_;
};

}  // namespace vistrada
