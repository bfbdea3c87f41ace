/*
 * Holds up to four counted texture references and passes streaming, name searches, time updates
 * and the debug tree on to them. On loading, Load queues four link ids and Link later turns them
 * into references, in the same unit order. On saving, Save writes one link per unit. Ids are read,
 * linked and written for empty units too, which keeps the slots aligned; the other walks skip
 * them.
 */
#include "scene/states/kyr_texture_state.h"

#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_factory_registry.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrTextureState, KyrRenderState);
KYR_STREAMED_CLASS(KyrTextureState);
KYR_DEFAULT_STATE(KyrTextureState);

void KyrTextureState::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrRenderState::Load(stream, link);
    for (int32_t i = 0; i < kUnits; ++i) stream.QueueLinkId(link, stream.ReadUInt());
}

void KyrTextureState::Link(KyrStream& stream, KyrStreamLink& link) {
    KyrRenderState::Link(stream, link);
    for (auto& texture : textures_) stream.LinkReference(link, texture);
}

bool KyrTextureState::Register(KyrStream& stream) {
    // A false from the base ends the walk here, before any texture is reached.
    if (!KyrRenderState::Register(stream)) return false;
    for (const auto& texture : textures_)
        if (texture) texture->Register(stream);
    return true;
}

void KyrTextureState::Save(KyrStream& stream) {
    KyrRenderState::Save(stream);
    // With textures on units 0 and 2 the record still has four links, and Load relies on that
    // count.
    for (const auto& texture : textures_) stream.WriteLink(texture.Get());
}

std::unique_ptr<KyrStringTree> KyrTextureState::BuildTextureStateTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrTextureState&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrTextureStateType, object));
    tree->Append(TreeLine("texture quantity =", self.GetTextureCount()));
    tree->AppendChild(self.KyrObject::BuildStringTree(false));
    for (const auto& texture : self.textures_)
        if (texture) tree->AppendChild(texture->BuildStringTree(false));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrTextureState::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildTextureStateTree, kKyrTextureStateType);
}

int32_t KyrTextureState::MemoryUsed() const {
    return KyrRenderState::MemoryUsed() + static_cast<int32_t>(sizeof(KyrTextureState) - sizeof(KyrRenderState));
}

// Four ids of 4 bytes, so 16 bytes whether the units are filled or not.
int32_t KyrTextureState::DiskUsed() const { return KyrRenderState::DiskUsed() + 4 * kUnits; }

KyrObject* KyrTextureState::FindByName(const char* name) {
    if (KyrObject* found = KyrRenderState::FindByName(name)) return found;
    for (const auto& texture : textures_)
        if (texture)
            if (KyrObject* found = texture->FindByName(name)) return found;
    return nullptr;
}

void KyrTextureState::FindAllByName(const char* name, std::vector<KyrObject*>& found) {
    KyrRenderState::FindAllByName(name, found);
    for (const auto& texture : textures_)
        if (texture) texture->FindAllByName(name, found);
}

void KyrTextureState::UpdateTime(float time) {
    KyrRenderState::UpdateTime(time);
    for (const auto& texture : textures_)
        if (texture) texture->UpdateTime(time);
}

KyrRef<KyrTexture> KyrTextureState::SetTexture(int32_t unit, KyrTexture* texture) {
    // An empty result can mean a refused unit or one that held nothing before.
    if (unit < 0 || unit >= kUnits) return {};
    // This reference is taken before the slot is overwritten, so the old texture stays alive until
    // the caller drops it.
    KyrRef<KyrTexture> previous = textures_[size_t(unit)];
    textures_[size_t(unit)] = texture;
    return previous;
}

KyrTexture* KyrTextureState::GetTexture(int32_t unit) const {
    return unit >= 0 && unit < kUnits ? textures_[size_t(unit)].Get() : nullptr;
}

void KyrTextureState::RemoveTexture(int32_t unit) {
    if (unit >= 0 && unit < kUnits) textures_[size_t(unit)].Reset();
}

// Counts filled units, not the highest one: textures on units 0 and 3 give 2, so the count is no
// bound for a loop over units.
int32_t KyrTextureState::GetTextureCount() const {
    int32_t count = 0;
    for (const auto& texture : textures_) count += texture ? 1 : 0;
    return count;
}

}  // namespace vistrada
