// KyrPolypoint: vertices drawn as points. Its index array (0, 1, ... vertex
// quantity - 1) is rebuilt on load, not stored.
#pragma once

#include "scene/geometry/kyr_geometry.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrPolypoint);

class KyrPolypoint : public KyrGeometry {
public:
    KyrPolypoint() = default;

    static const KyrTypeRecord& ClassType() { return kKyrPolypointType; }

    const KyrTypeRecord& GetType() const override { return kKyrPolypointType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Link(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    void Draw(KyrRenderer& renderer) override;

    int32_t GetActiveQuantity() const { return active_quantity_; }
    // Stores the value unchecked: a negative quantity, or one above the vertex count, is kept,
    // streamed and printed as it is.
    void SetActiveQuantity(int32_t quantity) { active_quantity_ = quantity; }
    // The reference stays tied to this object, and pointers into the array may dangle after
    // RebuildIndices resizes it.
    const std::vector<uint32_t>& GetIndices() const { return indices_; }
    // Call this after changing the number of vertices; within this class just Link does so, and
    // SetActiveQuantity leaves the indices alone.
    void RebuildIndices();

    static std::unique_ptr<KyrStringTree> BuildPolypointTree(const KyrObject& object);

private:
    int32_t active_quantity_ = 0;
    std::vector<uint32_t> indices_;
};

}  // namespace vistrada
