// KyrScreenPolygon: a polygon drawn in screen space through the renderer's
// screen-polygon operation, with the data, shaders and states of the triangle
// mesh it holds. It is an object, not a spatial.
#pragma once

#include "scene/core/kyr_object.h"

namespace vistrada {

class KyrRenderer;
class KyrTriMesh;

KYR_DECLARE_TYPE(KyrScreenPolygon);

class KyrScreenPolygon : public KyrObject {
public:
    KyrScreenPolygon();
    explicit KyrScreenPolygon(KyrTriMesh* mesh);
    ~KyrScreenPolygon() override;

    static const KyrTypeRecord& ClassType() { return kKyrScreenPolygonType; }

    const KyrTypeRecord& GetType() const override { return kKyrScreenPolygonType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Link(KyrStream& stream, KyrStreamLink& link) override;
    bool Register(KyrStream& stream) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    KyrObject* FindByName(const char* name) override;
    void FindAllByName(const char* name, std::vector<KyrObject*>& found) override;

    // The mesh's programs and effective states (once resolved), then the
    // renderer's screen-polygon operation.
    void Draw(KyrRenderer& renderer);

    KyrTriMesh* GetMesh() const { return mesh_.Get(); }
    void SetMesh(KyrTriMesh* mesh);

    static std::unique_ptr<KyrStringTree> BuildScreenPolygonTree(const KyrObject& object);

private:
    KyrRef<KyrTriMesh> mesh_;
};

}  // namespace vistrada
