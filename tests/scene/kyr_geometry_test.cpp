// Geometry and data containers: model bounds, normals from smoothing groups,
// strip parity, the vertex-buffer threshold and buffer kinds, clones, and the
// drawing dispatch of each leaf kind.
#include <gtest/gtest.h>

#include "scene/animation/kyr_morph_rada_controller.h"
#include "scene/animation/kyr_skin_controller.h"
#include "scene/cameras/kyr_camera.h"
#include "scene/geometry/kyr_polyline.h"
#include "scene/geometry/kyr_polypoint.h"
#include "scene/geometry/kyr_screen_polygon.h"
#include "scene/geometry/kyr_smart_data_container.h"
#include "scene/core/kyr_stream.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "tests/support/scene_fixture.h"

namespace vistrada {
namespace {

using testing::RecordingRenderer;
using testing::TestController;
using testing::TypedController;

void ExpectNear(const KyrVector3f& actual, const KyrVector3f& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Builds a mesh without calling FinishLoad, so a test that reads normals or sharing lists must
// call that itself. An empty index list gives zero triangles for the default type; a strip needs
// at least two indices, or the count turns negative.
KyrRef<KyrTriMesh> MakeMesh(std::vector<KyrVector3f> positions, std::vector<uint32_t> indices,
                            std::vector<uint32_t> groups, int32_t type = KyrTriMesh::TRIANGLES) {
    KyrRef<KyrTriMesh> mesh = new KyrTriMesh();
    // Both sizes are read before the vectors are moved into the containers, because a moved-from
    // vector no longer has a size to rely on.
    const int32_t vertices = static_cast<int32_t>(positions.size());
    const int32_t index_count = static_cast<int32_t>(indices.size());
    mesh->SetData(vertices, new KyrSmartVector3fDataContainer(std::move(positions)), nullptr, nullptr);
    mesh->SetPrimitiveType(type);
    // A list uses three indices per triangle and drops a remainder, so 8 indices give 2 triangles.
    // In a strip each index after the second adds one, so 5 indices give 3.
    mesh->SetTriangles(type == KyrTriMesh::TRIANGLES ? index_count / 3 : index_count - 2,
                       new KyrSmartIntDataContainer(std::move(indices)),
                       new KyrSmartIntDataContainer(std::move(groups)));
    return mesh;
}

// The mesh must already have normals, as the container is dereferenced unchecked. The reference
// points into that container, so it must not be kept across a rebuild.
const KyrVector3f& Normal(const KyrTriMesh& mesh, size_t v) { return mesh.GetNormals()->Elements()[v]; }

// ---- Bounds ----

TEST(KyrGeometry, ModelBoundIsTheBoxMidpointAndTheFarthestVertex) {
    KyrRef<KyrTriMesh> single = MakeMesh({{1, 2, 3}}, {}, {});
    // The bound is expected straight after MakeMesh, with no UpdateModelBound or FinishLoad in
    // between. One vertex gives a sphere of radius 0 around itself.
    EXPECT_EQ(single->GetModelBound(), (KyrSphere{{1, 2, 3}, 0}));
    KyrRef<KyrTriMesh> box = MakeMesh({{0, 0, 0}, {2, 0, 0}, {2, 4, 0}, {1, 1, 6}}, {}, {});
    ExpectNear(box->GetModelBound().center, {1, 2, 3});
    // The box runs from (0,0,0) to (2,4,6), so its midpoint is (1,2,3). The first three vertices
    // lie at squared distance 1 + 4 + 9 = 14 and the last at 0 + 1 + 9 = 10, so the radius is the
    // root of 14.
    EXPECT_FLOAT_EQ(box->GetModelBound().radius, std::sqrt(14.0f));
    KyrRef<KyrTriMesh> empty = new KyrTriMesh();
    // A non-default bound is set first, so the check below shows that updating without vertices
    // resets it instead of leaving the old value.
    empty->SetModelBound({{5, 5, 5}, 5});
    empty->UpdateModelBound();
    EXPECT_EQ(empty->GetModelBound(), KyrSphere{});
}

// ---- Normals ----

// Triangle A (0, 1, 2) in the z = 0 plane; triangle B (3, 5, 4) leans over
// its edge, with 3 and 4 at the positions of 1 and 2.
std::vector<KyrVector3f> TwoTriangles() { return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}}; }
const KyrVector3f kNormalA{0, 0, 1};
// This follows the winding 3, 5, 4: (0,1,1) x (-1,1,0) = (-1,-1,1). The cross product is not
// scaled to unit length, and the tests compare against such raw sums.
const KyrVector3f kNormalB = (KyrVector3f{1, 1, 1} - KyrVector3f{1, 0, 0}).Cross(KyrVector3f{0, 1, 0} - KyrVector3f{1, 0, 0});

TEST(KyrTriMesh, VerticesAtOnePositionInOneGroupShareTheirNormals) {
    KyrRef<KyrTriMesh> mesh = MakeMesh(TwoTriangles(), {0, 1, 2, 3, 5, 4}, {1, 1});
    mesh->FinishLoad();
    ASSERT_NE(mesh->GetNormals(), nullptr);
    ASSERT_EQ(mesh->GetNormals()->GetQuantity(), 6);
    ExpectNear(Normal(*mesh, 0), kNormalA);
    // Vertex 1 is a corner of triangle A alone, yet receives B's normal through vertex 3 at the
    // same position: (0,0,1) + (-1,-1,1) = (-1,-1,2).
    ExpectNear(Normal(*mesh, 1), kNormalA + kNormalB);
    ExpectNear(Normal(*mesh, 3), kNormalA + kNormalB);
    ExpectNear(Normal(*mesh, 4), kNormalA + kNormalB);
    ExpectNear(Normal(*mesh, 5), kNormalB);
    // The list walks the triangle's corners and names each vertex of the group at that position:
    // 0, then 1 and 3, then 2 and 4. 0xFFFFFFFF ends it. Vertex 5 is absent because A has no
    // corner there.
    EXPECT_EQ(mesh->GetNormalSharing(0), (std::vector<uint32_t>{0, 1, 3, 2, 4, 0xFFFFFFFF}));
}

TEST(KyrTriMesh, VerticesInDifferentGroupsDoNotShare) {
    KyrRef<KyrTriMesh> mesh = MakeMesh(TwoTriangles(), {0, 1, 2, 3, 5, 4}, {1, 2});
    mesh->FinishLoad();
    ExpectNear(Normal(*mesh, 1), kNormalA);
    ExpectNear(Normal(*mesh, 3), kNormalB);
    // Without shared positions the list is just the triangle's own corners in index order, here 3,
    // 5, 4, and the end mark.
    EXPECT_EQ(mesh->GetNormalSharing(1), (std::vector<uint32_t>{3, 5, 4, 0xFFFFFFFF}));
}

TEST(KyrTriMesh, GroupZeroAndDegenerateTrianglesAndSharedIndices) {
    // Triangle 0 is in group 0: only its own corners. Triangle 1 is
    // degenerate. Triangles 2 and 3 share vertex 0 by index, in groups 5 and
    // 6: the vertex carries the later group, so only triangle 3 reaches it.
    KyrRef<KyrTriMesh> mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}},
                                       {0, 1, 2, 0, 0, 1, 0, 4, 2, 0, 1, 3}, {0, 0, 5, 6});
    mesh->FinishLoad();
    EXPECT_EQ(mesh->GetNormalSharing(0), (std::vector<uint32_t>{0, 1, 2, 0xFFFFFFFF}));
    // A degenerate triangle gets a list without even the end mark, so code walking a list must
    // check for empty first.
    EXPECT_TRUE(mesh->GetNormalSharing(1).empty());
    // Corner 0 is missing because vertex 0 ends up with group 6 from triangle 3, while this
    // triangle is in group 5.
    EXPECT_EQ(mesh->GetNormalSharing(2), (std::vector<uint32_t>{4, 2, 0xFFFFFFFF}));
    // From vertex 0 the edges give n0 = (1,0,0) x (0,1,0), n2 = (0,0,1) x (0,1,0) and n3 = (1,0,0)
    // x (0,0,-1).
    const KyrVector3f n0{0, 0, 1};
    const KyrVector3f n2{-1, 0, 0};
    const KyrVector3f n3{0, 1, 0};
    ExpectNear(Normal(*mesh, 0), n0 + n3);
    ExpectNear(Normal(*mesh, 1), n0 + n3);
    // Vertex 2 is a corner of triangles 0 and 2 by index and carries group 5, so it collects both
    // normals.
    ExpectNear(Normal(*mesh, 2), n0 + n2);
    ExpectNear(Normal(*mesh, 3), n3);
    ExpectNear(Normal(*mesh, 4), n2);
}

TEST(KyrTriMesh, StripParityCountsEmptyEntries) {
    // Triangles (0,1,2), (1,2,1) degenerate, (2,1,3): the third is odd.
    const std::vector<KyrVector3f> positions{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    KyrRef<KyrTriMesh> mesh = MakeMesh(positions, {0, 1, 2, 1, 3}, {0, 0, 0}, KyrTriMesh::TRIANGLE_STRIP);
    mesh->FinishLoad();
    const KyrVector3f p0 = positions[2], p1 = positions[1], p2 = positions[3];
    // Vertex 3 belongs to the third triangle alone, so its normal shows that triangle's winding.
    // With the last two corners swapped it is (1,0,0) x (1,-1,0) = (0,0,-1); unswapped it would be
    // (0,0,1).
    ExpectNear(Normal(*mesh, 3), (p2 - p0).Cross(p1 - p0));
    EXPECT_TRUE(mesh->GetNormalSharing(1).empty());
}

TEST(KyrTriMesh, BrokenIndexDataBuildsWhatItCan) {
    // Indices beyond the vertices, fewer groups than triangles, and a
    // triangle quantity far beyond the index data.
    KyrRef<KyrTriMesh> mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2, 0, 1, 99, 2, 1}, {1});
    // The mesh's own containers are passed back, so just the quantity changes. That many triangles
    // would need 3221225472 indices, more than an int32_t can hold.
    mesh->SetTriangles(1 << 30, mesh->GetIndices(), mesh->GetSmoothingGroups());
    // Eight indices hold two whole triangles, (0,1,2) and (0,1,99); the last two indices are left
    // over.
    EXPECT_EQ(mesh->GetUsableTriangleCount(), 2);
    mesh->FinishLoad();
    EXPECT_EQ(mesh->GetNormalSharingCount(), 2);
    ExpectNear(Normal(*mesh, 0), {0, 0, 1});
    // Index 99 is outside the three vertices, so the second triangle keeps its place in the count
    // but has an empty list.
    EXPECT_TRUE(mesh->GetNormalSharing(1).empty());

    // Smoothing groups without any vertices (a loaded mesh whose vertex link
    // named nothing) build empty lists and no normals.
    mesh->SetData(3, nullptr, nullptr, nullptr);
    // This is a second build on the same mesh: the lists from the first one must be replaced, and
    // the vertex quantity of 3 must not be relied on when there is no container behind it.
    mesh->FinishLoad();
    EXPECT_EQ(mesh->GetNormalSharingCount(), 2);
    EXPECT_TRUE(mesh->GetNormalSharing(0).empty());
    EXPECT_EQ(mesh->GetNormals(), nullptr);
}

// ---- Containers and buffers ----

class FakeBufferApi : public KyrVertexBufferApi {
public:
    // Handles start at 1, which keeps 0 free to mean that a container has no buffer. The call is
    // not logged, so it does not show up in the expected sequences.
    uint32_t GenerateBuffer() override { return ++generated; }
    void BindBuffer(uint32_t target, uint32_t handle) override {
        calls.push_back("bind " + std::to_string(target) + " " + std::to_string(handle));
    }
    // The data pointer is left out of the log; tests see the target, the size in bytes and the
    // usage.
    void UploadBuffer(uint32_t target, size_t size, const void*, uint32_t usage) override {
        calls.push_back("upload " + std::to_string(target) + " " + std::to_string(size) + " " + std::to_string(usage));
    }
    bool HasError() override { return fail_next; }
    void DeleteBuffer(uint32_t handle) override { calls.push_back("delete " + std::to_string(handle)); }

    uint32_t generated = 0;
    // Stays in force for every HasError call until a test clears it.
    bool fail_next = false;
    std::vector<std::string> calls;
};

// Installs the fake for all containers, since the API is set on the class and not on an instance.
// References local to a test body are released before TearDown, so their buffer deletions still
// reach the fake, and clearing the pointer keeps later tests from using a destroyed api_.
class Buffers : public ::testing::Test {
protected:
    void SetUp() override { KyrSmartDataContainer::SetVertexBufferApi(&api_); }
    void TearDown() override { KyrSmartDataContainer::SetVertexBufferApi(nullptr); }
    FakeBufferApi api_;
};

TEST_F(Buffers, ContainersOf4096BytesAndMoreGetABuffer) {
    KyrRef<KyrSmartVector3fDataContainer> small = new KyrSmartVector3fDataContainer();
    small->SetQuantity(341);  // 4092 bytes
    small->SetBufferKind(KyrSmartDataContainer::STATIC);
    // True means that nothing failed, not that a buffer exists; the handle tells the two apart.
    EXPECT_TRUE(small->CreateBuffer());
    EXPECT_EQ(small->GetHandle(), 0u);
    EXPECT_EQ(small->GetDrawPointer(), small->GetData());

    KyrRef<KyrSmartVector3fDataContainer> large = new KyrSmartVector3fDataContainer();
    large->SetQuantity(342);  // 4104 bytes
    EXPECT_TRUE(large->CreateBuffer());  // kind 0: stays in client memory
    EXPECT_EQ(large->GetHandle(), 0u);
    large->SetBufferKind(KyrSmartDataContainer::STATIC);
    EXPECT_TRUE(large->CreateBuffer());
    EXPECT_EQ(large->GetHandle(), 1u);
    // Once a buffer exists, drawing takes an offset into it instead of an address, and null is
    // offset 0.
    EXPECT_EQ(large->GetDrawPointer(), nullptr);
    // The size is 342 vectors of 12 bytes, or 4104. The final bind of handle 0 releases the
    // target, so later client-memory draws are not read from this buffer.
    EXPECT_EQ(api_.calls, (std::vector<std::string>{"bind 34962 1", "upload 34962 4104 35044", "bind 34962 0"}));
    api_.calls.clear();
    large->Bind();
    large->Unbind();
    // A static container is not uploaded again when bound.
    EXPECT_EQ(api_.calls, (std::vector<std::string>{"bind 34962 1", "bind 34962 0"}));
    api_.calls.clear();
    large.Reset();  // destroying the container deletes its buffer
    EXPECT_EQ(api_.calls, (std::vector<std::string>{"delete 1"}));
}

TEST_F(Buffers, DynamicBuffersUploadAgainAtEveryBindAndIndicesUseTheElementTarget) {
    KyrRef<KyrSmartIntDataContainer> indices = new KyrSmartIntDataContainer();
    indices->SetQuantity(2048);
    indices->SetBufferKind(KyrSmartDataContainer::DYNAMIC);
    EXPECT_TRUE(indices->CreateBuffer());
    // Creation has already logged an upload, so the log is cleared to show that Bind causes one of
    // its own.
    api_.calls.clear();
    indices->Bind();
    // 2048 indices of 4 bytes make 8192. Both the target and the usage differ from those of the
    // static vector container above.
    EXPECT_EQ(api_.calls, (std::vector<std::string>{"bind 34963 1", "upload 34963 8192 35040"}));
    indices->DeleteBuffer();
    EXPECT_EQ(indices->GetHandle(), 0u);
}

TEST_F(Buffers, AFailedUploadDeletesTheBuffer) {
    KyrRef<KyrSmartColorRGBDataContainer> colors = new KyrSmartColorRGBDataContainer();
    colors->SetQuantity(1000);
    colors->SetBufferKind(KyrSmartDataContainer::STATIC);
    api_.fail_next = true;
    // A failed upload returns false, unlike the cases where no buffer is wanted, and the handle
    // goes back to 0 so that the container does not refer to a deleted buffer.
    EXPECT_FALSE(colors->CreateBuffer());
    EXPECT_EQ(colors->GetHandle(), 0u);
    EXPECT_EQ(api_.calls.back(), "delete 1");
}

// Runs outside the Buffers fixture, so no API is installed. The container is large enough at 12000
// bytes and has a static kind, which leaves the missing API as the reason for handle 0.
TEST(KyrSmartDataContainer, WithoutTheExtensionNothingIsCreated) {
    KyrRef<KyrSmartVector3fDataContainer> large = new KyrSmartVector3fDataContainer();
    large->SetQuantity(1000);
    large->SetBufferKind(KyrSmartDataContainer::STATIC);
    EXPECT_TRUE(large->CreateBuffer());
    EXPECT_EQ(large->GetHandle(), 0u);
}

TEST(KyrGeometry, BufferKinds) {
    KyrRef<KyrTriMesh> mesh = testing::MakeCube("cube");
    mesh->FinishLoad();
    mesh->ChooseBufferKinds();
    EXPECT_EQ(mesh->GetVertices()->GetBufferKind(), KyrSmartDataContainer::STATIC);
    EXPECT_EQ(mesh->GetNormals()->GetBufferKind(), KyrSmartDataContainer::STATIC);
    EXPECT_EQ(mesh->GetColors()->GetBufferKind(), KyrSmartDataContainer::STATIC);
    EXPECT_EQ(mesh->GetTextureCoordinates(0)->GetBufferKind(), KyrSmartDataContainer::STATIC);
    // The cube has one texture set, so ChooseBufferKinds has to cope with a null container here.
    EXPECT_EQ(mesh->GetTextureCoordinates(1), nullptr);
    EXPECT_EQ(mesh->GetIndices()->GetBufferKind(), KyrSmartDataContainer::STATIC);
    EXPECT_EQ(mesh->GetSmoothingGroups()->GetBufferKind(), KyrSmartDataContainer::NONE);

    // A skinned mesh streams its vertices and normals, also with a morph track.
    mesh->AttachController(new TypedController(kKyrMorphRadaControllerType));
    mesh->AttachController(new TypedController(kKyrSkinControllerType));
    // The kinds are chosen again after attaching, since the first choice was made without
    // controllers. Colors stay static because neither controller changes their kind.
    mesh->ChooseBufferKinds();
    EXPECT_EQ(mesh->GetVertices()->GetBufferKind(), KyrSmartDataContainer::DYNAMIC);
    EXPECT_EQ(mesh->GetNormals()->GetBufferKind(), KyrSmartDataContainer::DYNAMIC);
    EXPECT_EQ(mesh->GetColors()->GetBufferKind(), KyrSmartDataContainer::STATIC);
}

// ---- Clones and loading ----

TEST(KyrTriMesh, ACloneSharesTheData) {
    KyrRef<KyrTriMesh> mesh = testing::MakeCube("cube");
    // A non-default translation is set so that the zero expected below proves the clone does not
    // take over the local transform.
    mesh->Local().translate = {1, 1, 1};
    KyrRef<KyrObject> copy = mesh->Clone();
    auto* clone = KyrCast<KyrTriMesh>(copy.Get());
    ASSERT_NE(clone, nullptr);
    // Equal pointers mean one container with two users: writing through the clone's vertices also
    // changes the original.
    EXPECT_EQ(clone->GetVertices(), mesh->GetVertices());
    EXPECT_EQ(clone->GetNormals(), mesh->GetNormals());
    EXPECT_EQ(clone->GetTextureCoordinates(0), mesh->GetTextureCoordinates(0));
    EXPECT_EQ(clone->GetIndices(), mesh->GetIndices());
    EXPECT_EQ(clone->GetSmoothingGroups(), mesh->GetSmoothingGroups());
    EXPECT_EQ(clone->GetTriangleQuantity(), 12);
    EXPECT_EQ(clone->GetName(), nullptr);
    EXPECT_EQ(clone->Local().translate, KyrVector3f{});
    EXPECT_EQ(clone->GetModelBound(), mesh->GetModelBound());
}

TEST(KyrGeometry, LoadedLinesAndPointsRebuildTheirIndices) {
    KyrRef<KyrNode> root = new KyrNode();
    auto* line = new KyrPolyline();
    line->SetData(4, new KyrSmartVector3fDataContainer(std::vector<KyrVector3f>(4)), nullptr, nullptr);
    auto* points = new KyrPolypoint();
    // A vertex quantity beyond the data is held to the data.
    points->SetData(1000, new KyrSmartVector3fDataContainer(std::vector<KyrVector3f>(3)), nullptr, nullptr);
    points->SetActiveQuantity(2);
    root->AttachChild(line);
    root->AttachChild(points);
    KyrStream stream;
    const std::vector<uint8_t> body = testing::SaveBody(root.Get());
    ASSERT_TRUE(stream.LoadBuffer(0, int32_t(body.size()), body.data()));
    // The loaded objects are used through raw pointers, so the stream has to stay alive until the
    // checks are done.
    auto* loaded = KyrCast<KyrNode>(stream.GetObjectAt(0));
    auto* loaded_line = KyrCast<KyrPolyline>(loaded->GetChild(0));
    auto* loaded_points = KyrCast<KyrPolypoint>(loaded->GetChild(1));
    EXPECT_EQ(loaded_line->GetIndices()->Elements(), (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(loaded_points->GetIndices(), (std::vector<uint32_t>{0, 1, 2}));
    // The active quantity survives the round trip; rebuilding the three indices does not reset it
    // to 3.
    EXPECT_EQ(loaded_points->GetActiveQuantity(), 2);
    // Empty containers were not saved: they come back as null references.
    EXPECT_EQ(loaded_line->GetColors(), nullptr);
}

TEST(KyrGeometry, ShaderConstantsControllersRunWithTheGeometry) {
    KyrRef<KyrTriMesh> mesh = new KyrTriMesh();
    auto* constants = new KyrShaderConstants();
    auto* controller = new TestController();
    controller->SetMode(KyrController::POSTPROCESS);
    // The controller hangs on the shader constants, not on the mesh, so its update below can come
    // only through the mesh passing the time on.
    constants->AttachController(controller);
    mesh->SetShaders(new KyrVertexShader(), constants, nullptr, nullptr);
    mesh->UpdateGeometricState(4.0f, true);
    EXPECT_EQ(controller->updates, 1);
    EXPECT_EQ(controller->last_time, 4.0f);
}

TEST(KyrGeometry, EachLeafKindCallsItsRendererOperation) {
    KyrRef<KyrCamera> camera = new KyrCamera();
    RecordingRenderer renderer;
    renderer.SetCamera(camera.Get());
    KyrRef<KyrNode> root = new KyrNode();
    KyrTriMesh* mesh = testing::MakeCube("cube");
    root->AttachChild(mesh);
    auto* line = new KyrPolyline();
    line->SetName("line");
    root->AttachChild(line);
    auto* points = new KyrPolypoint();
    points->SetName("points");
    root->AttachChild(points);
    renderer.DrawScene(*root);
    // The polygon is built from the cube but is not part of the scene, so it is drawn by a direct
    // call. The mesh pointer is still valid because root holds it.
    KyrRef<KyrScreenPolygon> polygon = new KyrScreenPolygon(mesh);
    polygon->Draw(renderer);
    // The scene's leaves appear in the order they were attached. The line and points have no
    // vertex data and still reach the renderer, so dispatch does not depend on content.
    EXPECT_EQ(renderer.Drawn(),
              (std::vector<std::string>{"mesh cube", "polyline line", "polypoint points", "screen polygon"}));
}

}  // namespace
}  // namespace vistrada
