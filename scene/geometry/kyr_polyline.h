// KyrPolyline: vertices drawn as a line strip, open or closed. Its index
// container (0, 1, ... vertex quantity - 1) is rebuilt on load, not stored.
#pragma once

#include "scene/geometry/kyr_geometry.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrPolyline);

class KyrPolyline : public KyrGeometry {
public:
    KyrPolyline() = default;

    static const KyrTypeRecord& ClassType() { return kKyrPolylineType; }

    const KyrTypeRecord& GetType() const override { return kKyrPolylineType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Link(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    void Draw(KyrRenderer& renderer) override;

    bool IsClosed() const { return closed_; }
    void SetClosed(bool closed) { closed_ = closed; }
    // The number of vertices drawn; fewer than 2 draw nothing.
    int32_t GetActiveQuantity() const { return active_quantity_; }
    void SetActiveQuantity(int32_t quantity) { active_quantity_ = quantity; }
    KyrSmartIntDataContainer* GetIndices() const { return indices_.Get(); }
    // Refills the index container with 0 ... vertex quantity - 1.
    void RebuildIndices();

    static std::unique_ptr<KyrStringTree> BuildPolylineTree(const KyrObject& object);

private:
    bool closed_ = false;
    KyrRef<KyrSmartIntDataContainer> indices_{new KyrSmartIntDataContainer()};
    int32_t active_quantity_ = 0;
};

}  // namespace vistrada
