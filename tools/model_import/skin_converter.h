// SkinConverter: a mesh's bones as a KyrSkinController on its triangle mesh.
//
// Each bone is the node of its name in the converted tree; each of its
// weights an influence whose offset is the vertex in the bone's space in the
// bind pose (Assimp's offset matrix times the vertex). The skin controller
// multiplies that by the bone's world matrix, which includes the root node
// that turns and mirrors the model, so skinned vertices land where the rest
// of the model is; the geometry is then drawn in world space.
#pragma once

#include <map>
#include <string>

struct aiMesh;

namespace vistrada {
class KyrGeometry;
class KyrNode;
}  // namespace vistrada

namespace vistrada::tools {

struct ImportSummary;

class SkinConverter {
public:
    SkinConverter(const std::map<std::string, KyrNode*>& nodes, ImportSummary& summary)
        : nodes_(nodes), summary_(summary) {}

    // Attaches the skin of `mesh` (named `name` in messages) to `geometry`;
    // false, with what was dropped and why, when nothing could be attached.
    bool Attach(const aiMesh& mesh, const std::string& name, KyrGeometry& geometry);

private:
    const std::map<std::string, KyrNode*>& nodes_;
    ImportSummary& summary_;
};

}  // namespace vistrada::tools
