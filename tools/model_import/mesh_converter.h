// MeshConverter: one Assimp mesh as scene geometry. Triangles become a
// KyrTriMesh drawn by a KyrEffectModel; lines become KyrPolylines (one per
// connected run of segments); points a KyrPolypoint. Positions, normals,
// the first vertex colour set and up to four texture-coordinate sets are
// kept; what a mesh carries beyond that is reported as dropped.
#pragma once

#include <string>
#include <vector>

#include "scene/core/kyr_object.h"

struct aiMesh;

namespace vistrada {
class KyrGeometry;
}

namespace vistrada::tools {

struct ImportSummary;

class MeshConverter {
public:
    // Texture units, and so texture-coordinate sets, a mesh can use.
    static constexpr unsigned kMaxTextureSets = 4;

    explicit MeshConverter(ImportSummary& summary) : summary_(summary) {}

    // The mesh's geometries, named after it (or after `fallback_name` when
    // it has no name); none for a mesh without vertices.
    std::vector<KyrRef<KyrGeometry>> Convert(const aiMesh& mesh, const std::string& fallback_name);

private:
    KyrRef<KyrGeometry> Triangles(const aiMesh& mesh);
    std::vector<KyrRef<KyrGeometry>> Lines(const aiMesh& mesh);
    KyrRef<KyrGeometry> Points(const aiMesh& mesh);
    void ReportDroppedChannels(const aiMesh& mesh, const std::string& name);

    ImportSummary& summary_;
};

// The name a model object goes by in messages: its own, or `fallback`.
std::string ModelObjectName(const char* name, const std::string& fallback);

}  // namespace vistrada::tools
