/*
 * Holds what drawable leaves have in common: vertex containers, a model bound, shader references
 * and one effective render state per type. Loading takes two steps, as Load reads plain values and
 * queues link ids and Link then turns those ids into references in the same order.
 * UpdateRenderState fills the effective states that Draw needs before it touches the renderer, and
 * UpdateWorldBound derives the node bound from the model bound. The vertex quantity is stored
 * apart from the containers, so GetUsableVertexCount reconciles the two.
 */
#include "scene/geometry/kyr_geometry.h"

#include <algorithm>
#include <cmath>

#include "scene/animation/kyr_morph_rada_controller.h"
#include "scene/animation/kyr_controller.h"
#include "scene/animation/kyr_skin_controller.h"
#include "scene/shaders/kyr_pixel_shader.h"
#include "scene/core/kyr_renderer.h"
#include "scene/shaders/kyr_shader_constants.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/shaders/kyr_vertex_shader.h"
#include "scene/core/kyr_factory_registry.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrGeometry, KyrSpatial);
KYR_ABSTRACT_CLASS(KyrGeometry);

namespace {

bool HasElements(const KyrSmartDataContainer* container) { return container && container->GetQuantity() >= 1; }

}  // namespace

// The data references start as empty containers rather than null, while the shaders and effective
// states start null.
KyrGeometry::KyrGeometry()
    : vertices_(new KyrSmartVector3fDataContainer()),
      normals_(new KyrSmartVector3fDataContainer()),
      colors_(new KyrSmartColorRGBDataContainer()) {
    for (auto& set : texture_coordinates_) set = new KyrSmartVector2fDataContainer();
}

KyrGeometry::~KyrGeometry() = default;

// ---- Stream ----

void KyrGeometry::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrSpatial::Load(stream, link);
    vertex_quantity_ = stream.ReadInt();
    model_bound_ = stream.ReadSphere();
    // Twelve ids: three for positions, normals and colours, five for the texture sets, four for
    // the shaders and their constants. The number must equal the links written by
    // SaveGeometryFields, or whatever a subclass reads next starts at the wrong place.
    for (int i = 0; i < 12; ++i) stream.QueueLinkId(link, stream.ReadUInt());
}

void KyrGeometry::Link(KyrStream& stream, KyrStreamLink& link) {
    KyrSpatial::Link(stream, link);
    // This sequence has to follow the link order in SaveGeometryFields; swapping two lines here
    // alone would hand one member the object meant for another.
    stream.LinkReference(link, vertices_);
    stream.LinkReference(link, normals_);
    stream.LinkReference(link, colors_);
    for (auto& set : texture_coordinates_) stream.LinkReference(link, set);
    stream.LinkReference(link, vertex_shader_);
    stream.LinkReference(link, vertex_constants_);
    stream.LinkReference(link, pixel_shader_);
    stream.LinkReference(link, pixel_constants_);
}

bool KyrGeometry::Register(KyrStream& stream) {
    // A refusal from the base ends the call, so the held objects are not registered again through
    // this geometry.
    if (!KyrSpatial::Register(stream)) return false;
    if (HasElements(vertices_.Get())) vertices_->Register(stream);
    if (HasElements(normals_.Get())) normals_->Register(stream);
    if (HasElements(colors_.Get())) colors_->Register(stream);
    for (const auto& set : texture_coordinates_)
        if (HasElements(set.Get())) set->Register(stream);
    if (vertex_shader_) vertex_shader_->Register(stream);
    if (vertex_constants_) vertex_constants_->Register(stream);
    if (pixel_shader_) pixel_shader_->Register(stream);
    if (pixel_constants_) pixel_constants_->Register(stream);
    return true;
}

void KyrGeometry::Save(KyrStream& stream) {
    KyrSpatial::Save(stream);
    SaveGeometryFields(stream, false);
}

void KyrGeometry::SaveGeometryFields(KyrStream& stream, bool omit_normals) {
    stream.WriteInt(vertex_quantity_);
    stream.WriteSphere(model_bound_);
    stream.WriteLink(vertices_.Get());
    // Omitted normals still take their slot as a null link, which keeps the count at twelve and
    // the later links in place.
    stream.WriteLink(omit_normals ? nullptr : normals_.Get());
    stream.WriteLink(colors_.Get());
    for (const auto& set : texture_coordinates_) stream.WriteLink(set.Get());
    stream.WriteLink(vertex_shader_.Get());
    stream.WriteLink(vertex_constants_.Get());
    stream.WriteLink(pixel_shader_.Get());
    stream.WriteLink(pixel_constants_.Get());
}

std::unique_ptr<KyrStringTree> KyrGeometry::BuildGeometryTree(const KyrObject& object) {
    // The cast is unchecked, so the object passed in must be a KyrGeometry.
    const auto& self = static_cast<const KyrGeometry&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrGeometryType, object));
    tree->Append(TreeLine("vertex quantity =", self.vertex_quantity_));
    tree->Append(TreeLine("model bound =", FormatSphere(self.model_bound_)));
    // The qualified call bypasses virtual dispatch; an unqualified one would reach the most
    // derived override instead of describing the base part.
    tree->AppendChild(self.KyrSpatial::BuildStringTree(false));
    const KyrObject* held[] = {self.vertices_.Get(), self.normals_.Get(), self.colors_.Get(),
                               self.texture_coordinates_[0].Get(), self.texture_coordinates_[1].Get(),
                               self.texture_coordinates_[2].Get(), self.texture_coordinates_[3].Get(),
                               self.texture_coordinates_[4].Get(), self.vertex_shader_.Get(),
                               self.vertex_constants_.Get(), self.pixel_shader_.Get(), self.pixel_constants_.Get()};
    for (const KyrObject* object_held : held)
        if (object_held) tree->AppendChild(object_held->BuildStringTree(false));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrGeometry::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildGeometryTree, kKyrGeometryType);
}

int32_t KyrGeometry::MemoryUsed() const {
    // Counts just the bytes this class adds to its base; the containers and shader objects it
    // references are left out.
    return KyrSpatial::MemoryUsed() + static_cast<int32_t>(sizeof(KyrGeometry) - sizeof(KyrSpatial));
}

// 68 bytes: 4 for the vertex quantity, 16 for the sphere's four floats and 12 links of 4 bytes
// each. It must change together with SaveGeometryFields.
int32_t KyrGeometry::DiskUsed() const { return KyrSpatial::DiskUsed() + 68; }

// ---- Passes ----

void KyrGeometry::Draw(KyrRenderer& renderer) {
    // Slot 0 stands for the whole array in this test. The return ends only this base step: a
    // subclass's Draw carries on to its own renderer call.
    if (!HasResolvedStates()) return;
    renderer.SelectPrograms(this);
    renderer.ApplyStates(effective_states_.data());
}

void KyrGeometry::UpdateWorldData(float time) {
    KyrSpatial::UpdateWorldData(time);
    if (vertex_constants_) vertex_constants_->UpdateControllers(time, -1);
    if (pixel_constants_) pixel_constants_->UpdateControllers(time, -1);
}

void KyrGeometry::UpdateWorldBound() {
    const KyrTransformLayer& local = Local();
    const float scale = std::max({local.scale.x, local.scale.y, local.scale.z});
    KyrSphere bound;
    // Rotation comes first, then scale, then translation. With no rotation, a uniform scale of 2
    // and a translation of (0, 5, 0), a model centre of (1, 0, 0) with radius 3 becomes centre (2,
    // 5, 0) with radius 6.
    bound.center = scale * (KyrMatrix3::Rotation(local.rotate) * model_bound_.center) + local.translate;
    bound.radius = scale * model_bound_.radius;
    SetNodeBound(bound);
}

void KyrGeometry::UpdateRenderState(KyrStateStack& stack) {
    stack.ResolveInto(effective_states_);
}

// ---- Operations added by KyrGeometry ----

void KyrGeometry::UpdateModelBound() {
    // Without vertices the old bound is reset rather than kept, and the read of the first point
    // below is never reached.
    if (!HasElements(vertices_.Get())) {
        model_bound_ = {};
        return;
    }
    const std::vector<KyrVector3f>& points = vertices_->Elements();
    // Starting from a real point instead of zero keeps the origin from stretching the box when all
    // points lie far from it.
    KyrVector3f lo = points[0];
    KyrVector3f hi = points[0];
    for (const KyrVector3f& p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const KyrVector3f center = (lo + hi) * 0.5f;
    float radius_squared = 0.0f;
    // The centre is the middle of the box and the radius reaches the farthest point; comparing
    // squared lengths leaves a single root to take. Points (0, 0, 0), (4, 0, 0) and (0, 2, 0) give
    // centre (2, 1, 0), squared distance 5 and a radius of about 2.24.
    for (const KyrVector3f& p : points) radius_squared = std::max(radius_squared, (p - center).SquaredLength());
    model_bound_ = {center, std::sqrt(radius_squared)};
}

// Does nothing at this level, since a plain geometry holds no faces to derive normals from.
void KyrGeometry::UpdateModelNormals() {}

void KyrGeometry::ChooseBufferKinds() {
    const auto make_static = [](KyrSmartDataContainer* c) {
        if (HasElements(c)) c->SetBufferKind(KyrSmartDataContainer::STATIC);
    };
    // The static pass has to run first, because the controller loop below overrides its choice for
    // positions and normals. Colours and texture coordinates stay static either way.
    make_static(vertices_.Get());
    make_static(normals_.Get());
    make_static(colors_.Get());
    for (const auto& set : texture_coordinates_) make_static(set.Get());
    // Controllers that deform the vertices every frame stream them instead.
    for (const KyrController* c = GetControllers(); c; c = c->GetNext()) {
        if (c->IsDerived(kKyrMorphRadaControllerType) || c->IsDerived(kKyrSkinControllerType)) {
            for (KyrSmartDataContainer* data : {static_cast<KyrSmartDataContainer*>(vertices_.Get()),
                                                static_cast<KyrSmartDataContainer*>(normals_.Get())})
                if (HasElements(data)) data->SetBufferKind(KyrSmartDataContainer::DYNAMIC);
            // One deforming controller settles the matter, so the rest of the list need not be
            // searched.
            break;
        }
    }
}

void KyrGeometry::BuildNormalSharing() {}

void KyrGeometry::SetData(int32_t vertex_quantity, KyrSmartVector3fDataContainer* vertices,
                          KyrSmartVector3fDataContainer* normals, KyrSmartColorRGBDataContainer* colors,
                          const std::array<KyrSmartVector2fDataContainer*, kTextureSets>& texture_coordinates) {
    vertex_quantity_ = vertex_quantity;
    vertices_ = vertices;
    normals_ = normals;
    colors_ = colors;
    for (int i = 0; i < kTextureSets; ++i) texture_coordinates_[size_t(i)] = texture_coordinates[size_t(i)];
    // With null or empty vertices the previous model bound stays in force. The vertex quantity is
    // stored unchecked and is limited later by GetUsableVertexCount.
    if (HasElements(vertices)) UpdateModelBound();
}

KyrSmartVector2fDataContainer* KyrGeometry::GetTextureCoordinates(int set) const {
    return set >= 0 && set < kTextureSets ? texture_coordinates_[size_t(set)].Get() : nullptr;
}

KyrRenderState* KyrGeometry::GetEffectiveState(int32_t type) const {
    return type >= 0 && type < KyrRenderState::kTypeCount ? effective_states_[size_t(type)].Get() : nullptr;
}

void KyrGeometry::SetShaders(KyrVertexShader* vertex_shader, KyrShaderConstants* vertex_constants,
                             KyrPixelShader* pixel_shader, KyrShaderConstants* pixel_constants) {
    vertex_shader_ = vertex_shader;
    vertex_constants_ = vertex_constants;
    pixel_shader_ = pixel_shader;
    pixel_constants_ = pixel_constants;
}

int32_t KyrGeometry::GetUsableVertexCount() const {
    const int32_t held = vertices_ ? vertices_->GetQuantity() : 0;
    // A quantity of 10 over 6 held positions gives 6, and a negative quantity gives 0. Only
    // positions are consulted, so normals or colours may still be shorter than the result.
    return std::clamp(vertex_quantity_, 0, held);
}

}  // namespace vistrada
