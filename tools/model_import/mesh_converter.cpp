/*
 * Turns one Assimp mesh into scene geometry. Convert first reports the channels that will be lost,
 * then takes a single path by primitive kind, triangles ahead of lines and lines ahead of points,
 * so it expects meshes already split by kind. The path picks a vertex order and hands it to
 * SetVertexData, which copies the channels in step. Triangles and points keep the mesh's own
 * order, while lines follow runs found by comparing positions. Dropped channels and the triangle
 * count go to the shared import summary.
 */
#include "tools/model_import/mesh_converter.h"

#include <assimp/mesh.h>

#include <array>

#include "scene/effects/kyr_effect_model.h"
#include "scene/geometry/kyr_polyline.h"
#include "scene/geometry/kyr_polypoint.h"
#include "scene/geometry/kyr_smart_data_container.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "tools/model_import/import_summary.h"

namespace vistrada::tools {

namespace {

KyrVector3f ToKyr(const aiVector3D& v) { return {v.x, v.y, v.z}; }

// The per-vertex data of the listed vertices of a mesh, in that order, set
// on a geometry.
void SetVertexData(KyrGeometry& geometry, const aiMesh& mesh, const std::vector<unsigned>& order) {
    // A channel the mesh lacks stays a null pointer all the way into SetData.
    auto* positions = new KyrSmartVector3fDataContainer();
    auto* normals = mesh.HasNormals() ? new KyrSmartVector3fDataContainer() : nullptr;
    auto* colors = mesh.HasVertexColors(0) ? new KyrSmartColorRGBDataContainer() : nullptr;
    // The braces start every slot as null. The array has the geometry's size but is filled up to
    // the converter's limit, so kMaxTextureSets must not exceed kTextureSets.
    std::array<KyrSmartVector2fDataContainer*, KyrGeometry::kTextureSets> coordinates{};
    for (unsigned set = 0; set < MeshConverter::kMaxTextureSets; ++set)
        if (mesh.HasTextureCoords(set)) coordinates[set] = new KyrSmartVector2fDataContainer();
    positions->Elements().reserve(order.size());
    if (normals) normals->Elements().reserve(order.size());
    if (colors) colors->Elements().reserve(order.size());
    for (KyrSmartVector2fDataContainer* set : coordinates)
        if (set) set->Elements().reserve(order.size());
    // Each container gets one element per entry of the order, which keeps the channels parallel:
    // with order 0, 1, 3 the mesh's vertex 3 becomes element 2 in all of them.
    for (unsigned v : order) {
        positions->Elements().push_back(ToKyr(mesh.mVertices[v]));
        if (normals) normals->Elements().push_back(ToKyr(mesh.mNormals[v]));
        if (colors) colors->Elements().push_back({mesh.mColors[0][v].r, mesh.mColors[0][v].g, mesh.mColors[0][v].b});
        for (unsigned set = 0; set < MeshConverter::kMaxTextureSets; ++set)
            if (coordinates[set])
                coordinates[set]->Elements().push_back({mesh.mTextureCoords[set][v].x, mesh.mTextureCoords[set][v].y});
    }
    geometry.SetData(int32_t(order.size()), positions, normals, colors, coordinates);
}

// Assimp validates indices; a face that still names no vertex is skipped.
bool InRange(const aiFace& face, unsigned vertices) {
    // A face without indices passes, so callers check the index count first.
    for (unsigned i = 0; i < face.mNumIndices; ++i)
        if (face.mIndices[i] >= vertices) return false;
    return true;
}

std::vector<unsigned> AllVertices(const aiMesh& mesh) {
    std::vector<unsigned> order(mesh.mNumVertices);
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) order[v] = v;
    return order;
}

// Segments that continue where the previous one ended form one run (readers
// such as OBJ's give each segment vertices of its own: where is what counts).
std::vector<std::vector<unsigned>> SegmentRuns(const aiMesh& mesh) {
    std::vector<std::vector<unsigned>> runs;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        if (face.mNumIndices != 2 || !InRange(face, mesh.mNumVertices)) continue;
        // The segment's start is compared with the end of the latest run alone. Segments (0,1) and
        // (2,3) with vertices 1 and 2 at one place give the run 0, 1, 3; vertex 2 is left out
        // along with its normal and colour. A segment that meets just an earlier run begins a new
        // one.
        if (runs.empty() || !(mesh.mVertices[runs.back().back()] == mesh.mVertices[face.mIndices[0]]))
            runs.push_back({face.mIndices[0]});
        runs.back().push_back(face.mIndices[1]);
    }
    return runs;
}

}  // namespace

std::string ModelObjectName(const char* name, const std::string& fallback) {
    return name && *name ? std::string(name) : fallback;
}

std::vector<KyrRef<KyrGeometry>> MeshConverter::Convert(const aiMesh& mesh, const std::string& fallback_name) {
    if (mesh.mNumVertices == 0) return {};
    const std::string name = ModelObjectName(mesh.mName.C_Str(), fallback_name);
    ReportDroppedChannels(mesh, name);
    std::vector<KyrRef<KyrGeometry>> made;
    if (mesh.mPrimitiveTypes & aiPrimitiveType_TRIANGLE)
        made.push_back(Triangles(mesh));
    else if (mesh.mPrimitiveTypes & aiPrimitiveType_LINE)
        made = Lines(mesh);
    else if (mesh.mPrimitiveTypes & aiPrimitiveType_POINT)
        made.push_back(Points(mesh));
    // Lines can yield several geometries, which then all carry the same name.
    for (KyrRef<KyrGeometry>& geometry : made) geometry->SetName(name.c_str());
    return made;
}

KyrRef<KyrGeometry> MeshConverter::Triangles(const aiMesh& mesh) {
    KyrRef<KyrTriMesh> triangles = new KyrTriMesh();
    // Keeping the mesh's own vertex order lets the face indices below be copied unchanged.
    SetVertexData(*triangles, mesh, AllVertices(mesh));
    auto* indices = new KyrSmartIntDataContainer();
    indices->Elements().reserve(size_t(mesh.mNumFaces) * 3);
    // Counts triangles, not indices: two kept faces give a count of 2 and six indices.
    int32_t count = 0;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        // Sorted by primitive kind, a triangle mesh holds triangles only;
        // anything else is skipped rather than misread.
        if (face.mNumIndices != 3 || !InRange(face, mesh.mNumVertices)) continue;
        indices->Elements().insert(indices->Elements().end(), face.mIndices, face.mIndices + 3);
        ++count;
    }
    triangles->SetTriangles(count, indices);
    triangles->AttachEffect(new KyrEffectModel());
    summary_.triangles += count;
    return KyrRef<KyrGeometry>(triangles.Get());
}

std::vector<KyrRef<KyrGeometry>> MeshConverter::Lines(const aiMesh& mesh) {
    std::vector<KyrRef<KyrGeometry>> lines;
    for (std::vector<unsigned>& run : SegmentRuns(mesh)) {
        KyrRef<KyrPolyline> line = new KyrPolyline();
        // A run that ends where it began is a loop, and its repeated last vertex is removed
        // because the closed flag stands for the final segment. Run 0, 1, 2, 3 with vertex 3
        // placed on vertex 0 becomes 0, 1, 2, closed. A run of two vertices stays open even if
        // both lie at one place. The test must come before pop_back, which removes the vertex it
        // looks at.
        const bool closed = run.size() > 2 && mesh.mVertices[run.front()] == mesh.mVertices[run.back()];
        if (closed) run.pop_back();
        SetVertexData(*line, mesh, run);
        line->SetClosed(closed);
        line->SetActiveQuantity(int32_t(run.size()));
        line->RebuildIndices();
        lines.push_back(KyrRef<KyrGeometry>(line.Get()));
    }
    return lines;
}

KyrRef<KyrGeometry> MeshConverter::Points(const aiMesh& mesh) {
    KyrRef<KyrPolypoint> points = new KyrPolypoint();
    SetVertexData(*points, mesh, AllVertices(mesh));
    points->SetActiveQuantity(int32_t(mesh.mNumVertices));
    points->RebuildIndices();
    return KyrRef<KyrGeometry>(points.Get());
}

void MeshConverter::ReportDroppedChannels(const aiMesh& mesh, const std::string& name) {
    // Messages count sets from one, so index 4, the first past the limit, is reported as set 5.
    for (unsigned set = kMaxTextureSets; set < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++set)
        if (mesh.HasTextureCoords(set))
            summary_.Drop("mesh '" + name + "': texture-coordinate set " + std::to_string(set + 1),
                          "a mesh carries at most four");
    for (unsigned set = 1; set < AI_MAX_NUMBER_OF_COLOR_SETS; ++set)
        if (mesh.HasVertexColors(set))
            summary_.Drop("mesh '" + name + "': vertex colour set " + std::to_string(set + 1),
                          "a mesh carries one");
    if (mesh.HasVertexColors(0))
        for (unsigned v = 0; v < mesh.mNumVertices; ++v)
            if (mesh.mColors[0][v].a < 1.0f) {
                // One vertex below full alpha is enough to report the loss, and the break keeps it
                // to one entry per mesh.
                summary_.Drop("mesh '" + name + "': vertex alpha", "vertex colours are RGB");
                break;
            }
}

}  // namespace vistrada::tools
