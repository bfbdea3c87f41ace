/*
 * Expands particle centres into camera-facing squares held in an owned triangle mesh.
 * WantedQuadShape works out what that mesh must contain, BuildQuadMesh allocates it with fixed
 * indices and texture coordinates, and GenerateQuads rewrites the corners for a camera, rebuilding
 * first if the wanted shape differs from the recorded one. Draw runs GenerateQuads before passing
 * the particles to the renderer. GetDrawnQuantity is the limit the other steps rely on to index
 * centres and sizes within range.
 */
#include "scene/geometry/kyr_particles.h"

#include <algorithm>

#include "base/string_format.h"
#include "scene/cameras/kyr_camera.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_renderer.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrParticles, KyrGeometry);
KYR_STREAMED_CLASS(KyrParticles);

namespace {

// The corners' texture coordinates, in corner order.
constexpr KyrVector2f kCornerCoordinates[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

// Whether a per-particle container holds a value for each drawn particle.
bool HoldsEach(const KyrSmartDataContainer* container, int32_t particles) {
    // A count of zero answers false, so an empty mesh gets neither normals nor colours.
    return container && particles > 0 && container->GetQuantity() >= particles;
}

// Writes a particle's value to its four corners.
template <class Element>
void CopyToCorners(const std::vector<Element>& from, std::vector<Element>& corners, int32_t particles) {
    // Needs at least as many source values as particles and four times as many corners. Particle
    // 2, for example, fills corners 8 to 11.
    for (size_t i = 0; i < size_t(particles); ++i) std::fill_n(corners.begin() + ptrdiff_t(4 * i), 4, from[i]);
}

}  // namespace

KyrParticles::KyrParticles() = default;
KyrParticles::~KyrParticles() = default;

// ---- Stream ----

void KyrParticles::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrGeometry::Load(stream, link);
    active_quantity_ = stream.ReadInt();
    size_adjust_ = stream.ReadFloat();
    use_texture_[0] = stream.ReadByte() != 0;
    // One size per vertex: the vertex quantity read above is the count.
    if (vertex_quantity_ < 0 || size_t(vertex_quantity_) > stream.GetRemaining() / sizeof(float)) {
        stream.RejectRecord(string_printf("particles with %d sizes in a record that cannot hold them",
                                          int(vertex_quantity_)));
        // Leaves the sizes as they were and the remaining texture flags unread.
        return;
    }
    sizes_.resize(size_t(vertex_quantity_));
    for (float& size : sizes_) size = stream.ReadFloat();
    // The first texture flag precedes the sizes and the other four follow them; Save writes the
    // same split order.
    for (int set = 1; set < kQuadTextureSets; ++set) use_texture_[size_t(set)] = stream.ReadByte() != 0;
}

void KyrParticles::Link(KyrStream& stream, KyrStreamLink& link) {
    KyrGeometry::Link(stream, link);
    // The mesh can be shaped only after the base has resolved its links, because the wanted shape
    // depends on the vertex, normal and colour containers.
    BuildQuadMesh(WantedQuadShape());
}

void KyrParticles::Save(KyrStream& stream) {
    KyrGeometry::Save(stream);
    stream.WriteInt(active_quantity_);
    stream.WriteFloat(size_adjust_);
    stream.WriteByte(use_texture_[0] ? 1 : 0);
    // Load takes the vertex quantity as the number of sizes, so exactly that many are written:
    // missing ones become 0 and surplus ones are dropped.
    for (int32_t i = 0; i < vertex_quantity_; ++i)
        stream.WriteFloat(size_t(i) < sizes_.size() ? sizes_[size_t(i)] : 0.0f);
    for (int set = 1; set < kQuadTextureSets; ++set) stream.WriteByte(use_texture_[size_t(set)] ? 1 : 0);
}

std::unique_ptr<KyrStringTree> KyrParticles::BuildParticlesTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrParticles&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrParticlesType, object));
    tree->Append(TreeLine("active quantity =", self.active_quantity_));
    tree->Append(TreeLineFloat("size adjust =", self.size_adjust_));
    static const char* const kUseLabels[kQuadTextureSets] = {"use texture0 =", "use texture1 =", "use texture2 =",
                                                             "use texture3 =", "use textureB ="};
    for (int set = 0; set < kQuadTextureSets; ++set) tree->Append(TreeLine(kUseLabels[set], self.UsesTexture(set)));
    tree->AppendChild(self.KyrGeometry::BuildStringTree(false));
    auto sizes = std::make_unique<KyrStringTree>("sizes");
    for (float size : self.sizes_) sizes->Append(string_printf("%f", double(size)));
    tree->AppendChild(std::move(sizes));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrParticles::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildParticlesTree, kKyrParticlesType);
}

int32_t KyrParticles::MemoryUsed() const {
    return KyrGeometry::MemoryUsed() + static_cast<int32_t>(sizeof(KyrParticles) - sizeof(KyrGeometry)) +
           static_cast<int32_t>(sizes_.capacity() * sizeof(float));
}

// Active quantity, size adjust, five texture flags and one size per vertex.
int32_t KyrParticles::DiskUsed() const {
    // Ten vertices add 4 + 4 + 5 + 40 = 53 bytes to the geometry's own size.
    return KyrGeometry::DiskUsed() + 4 + 4 + kQuadTextureSets + 4 * std::max(vertex_quantity_, 0);
}

// ---- Drawing ----

void KyrParticles::Draw(KyrRenderer& renderer) {
    // The corners must be current before the renderer call below. Without a camera the mesh keeps
    // whatever it held before.
    if (KyrCamera* camera = renderer.GetCamera()) GenerateQuads(*camera);
    KyrGeometry::Draw(renderer);
    renderer.DrawParticles(*this);
}

int32_t KyrParticles::GetDrawnQuantity() const {
    // Capping at INT32_MAX / 4 keeps four corners per particle within an int32_t. With 80 usable
    // vertices, 60 sizes and an active quantity of 100, 60 particles are drawn.
    const int32_t held = std::min(GetUsableVertexCount(), static_cast<int32_t>(std::min<size_t>(sizes_.size(), INT32_MAX / 4)));
    return std::clamp(active_quantity_, 0, held);
}

void KyrParticles::SetUseTexture(int set, bool use) {
    if (set >= 0 && set < kQuadTextureSets) use_texture_[size_t(set)] = use;
}

KyrParticles::QuadShape KyrParticles::WantedQuadShape() const {
    QuadShape shape;
    shape.particles = GetDrawnQuantity();
    shape.normals = HoldsEach(normals_.Get(), shape.particles);
    shape.colors = HoldsEach(colors_.Get(), shape.particles);
    // Including the flags means that a later SetUseTexture call makes the shapes differ and causes
    // a rebuild at the next GenerateQuads.
    shape.texture_sets = use_texture_;
    return shape;
}

void KyrParticles::BuildQuadMesh(const QuadShape& shape) {
    const size_t particles = size_t(std::max(shape.particles, 0));
    const size_t corners = 4 * particles;
    auto* positions = new KyrSmartVector3fDataContainer(std::vector<KyrVector3f>(corners));
    auto* normals = shape.normals ? new KyrSmartVector3fDataContainer(std::vector<KyrVector3f>(corners)) : nullptr;
    auto* colors = shape.colors ? new KyrSmartColorRGBDataContainer(std::vector<KyrColorRGB>(corners)) : nullptr;
    // Sets that are switched off stay null. The array has kTextureSets slots, so kQuadTextureSets
    // must not exceed that number.
    std::array<KyrSmartVector2fDataContainer*, kTextureSets> sets{};
    for (int set = 0; set < kQuadTextureSets; ++set) {
        if (!shape.texture_sets[size_t(set)]) continue;
        std::vector<KyrVector2f> coordinates(corners);
        for (size_t c = 0; c < corners; ++c) coordinates[c] = kCornerCoordinates[c % 4];
        sets[size_t(set)] = new KyrSmartVector2fDataContainer(std::move(coordinates));
    }
    std::vector<uint32_t> index(6 * particles);
    for (uint32_t k = 0; k < uint32_t(particles); ++k) {
        const uint32_t first = 4 * k;
        // Two triangles share the diagonal between corners 0 and 2. Particle 1 starts at corner 4
        // and gets 4, 5, 6 and 4, 6, 7.
        std::copy_n(std::array<uint32_t, 6>{first, first + 1, first + 2, first, first + 2, first + 3}.begin(), 6,
                    index.begin() + ptrdiff_t(6 * k));
    }
    quad_mesh_ = new KyrTriMesh();
    quad_mesh_->SetData(int32_t(corners), positions, normals, colors, sets);
    quad_mesh_->SetTriangles(int32_t(2 * particles), new KyrSmartIntDataContainer(std::move(index)));
    // Recorded last, so that GenerateQuads can tell whether this mesh still fits.
    quad_shape_ = shape;
}

void KyrParticles::GenerateQuads(const KyrCamera& camera) {
    const QuadShape shape = WantedQuadShape();
    if (!quad_mesh_ || !(shape == quad_shape_)) BuildQuadMesh(shape);
    const int32_t particles = shape.particles;
    // Must come before the containers are read: a positive count guarantees that the vertices
    // exist and that there are enough centres and sizes, while zero allows a null vertex
    // container.
    if (particles <= 0) return;

    // The camera's up and left brought into model space.
    KyrMatrix3 rotate;
    KyrVector3f translate;
    float scale = 1.0f;
    GetWorldTriple(rotate, translate, scale);
    // The transpose of a rotation is its inverse. Translation and scale are left out because only
    // directions are converted here.
    const KyrMatrix3 to_model = rotate.Transpose();
    const KyrVector3f sum = to_model * (camera.GetUp() + camera.GetLeft());
    const KyrVector3f difference = to_model * (camera.GetUp() - camera.GetLeft());

    const std::vector<KyrVector3f>& centres = vertices_->Elements();
    std::vector<KyrVector3f>& corners = quad_mesh_->GetVertices()->Elements();
    for (size_t i = 0; i < size_t(particles); ++i) {
        const KyrVector3f& c = centres[i];
        const float s = sizes_[i] * size_adjust_;
        // For a centre at the origin, up (0, 1, 0), left (1, 0, 0) and s = 2, the corners are (-2,
        // -2, 0), (-2, 2, 0), (2, 2, 0) and (2, -2, 0): a square of side 4, so s is half a side.
        // This order must match the texture coordinates and the index pattern.
        corners[4 * i] = c - s * sum;
        corners[4 * i + 1] = c + s * difference;
        corners[4 * i + 2] = c + s * sum;
        corners[4 * i + 3] = c - s * difference;
    }
    // The shape check above ensures that the mesh has a matching container whenever the flag is
    // set.
    if (shape.normals) CopyToCorners(normals_->Elements(), quad_mesh_->GetNormals()->Elements(), particles);
    if (shape.colors) CopyToCorners(colors_->Elements(), quad_mesh_->GetColors()->Elements(), particles);
}

}  // namespace vistrada
