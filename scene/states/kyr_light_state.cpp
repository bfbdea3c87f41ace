/*
 * Keeps references to lights in fixed slots and merges several such states into one. On loading,
 * Load queues the link ids of the slots and Link later turns them into references, so the two must
 * run in that order and walk the slots alike. AttachLight refuses an ID already held, and Combine
 * relies on this to drop repeats and on its slot limit to drop surplus lights. Name searches, time
 * updates and stream registration pass through to the held lights.
 */
#include "scene/states/kyr_light_state.h"

#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_factory_registry.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrLightState, KyrRenderState);
KYR_STREAMED_CLASS(KyrLightState);
KYR_DEFAULT_STATE(KyrLightState);

void KyrLightState::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrRenderState::Load(stream, link);
    for (int32_t i = 0; i < kSlots; ++i) stream.QueueLinkId(link, stream.ReadUInt());
}

void KyrLightState::Link(KyrStream& stream, KyrStreamLink& link) {
    KyrRenderState::Link(stream, link);
    for (auto& light : lights_) stream.LinkReference(link, light);
}

bool KyrLightState::Register(KyrStream& stream) {
    if (!KyrRenderState::Register(stream)) return false;
    for (const auto& light : lights_)
        if (light) light->Register(stream);
    return true;
}

void KyrLightState::Save(KyrStream& stream) {
    KyrRenderState::Save(stream);
    // Empty slots are written too, as null links, so the record keeps eight ids and a light
    // returns to its own slot.
    for (const auto& light : lights_) stream.WriteLink(light.Get());
}

std::unique_ptr<KyrStringTree> KyrLightState::BuildLightStateTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrLightState&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrLightStateType, object));
    tree->Append(TreeLine("light quantity =", self.GetLightCount()));
    tree->AppendChild(self.KyrObject::BuildStringTree(false));
    for (const auto& light : self.lights_)
        if (light) tree->AppendChild(light->BuildStringTree(false));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrLightState::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildLightStateTree, kKyrLightStateType);
}

int32_t KyrLightState::MemoryUsed() const {
    return KyrRenderState::MemoryUsed() + static_cast<int32_t>(sizeof(KyrLightState) - sizeof(KyrRenderState));
}

// Eight link ids of 4 bytes add 32 bytes, whether or not the slots are filled.
int32_t KyrLightState::DiskUsed() const { return KyrRenderState::DiskUsed() + 4 * kSlots; }

KyrObject* KyrLightState::FindByName(const char* name) {
    if (KyrObject* found = KyrRenderState::FindByName(name)) return found;
    for (const auto& light : lights_)
        if (light)
            if (KyrObject* found = light->FindByName(name)) return found;
    return nullptr;
}

void KyrLightState::FindAllByName(const char* name, std::vector<KyrObject*>& found) {
    KyrRenderState::FindAllByName(name, found);
    for (const auto& light : lights_)
        if (light) light->FindAllByName(name, found);
}

KyrRenderState* KyrLightState::Combine(KyrRenderState* const* slots, int32_t depth) {
    auto* combined = new KyrLightState();
    // Depth itself is included. If slot 1 holds lights A and B and slot 2 holds B and C, with none
    // in slot 0, the result is A, B, C, as AttachLight refuses the second B. No reference to the
    // new state is taken here, so the caller must hold it.
    for (int32_t i = 0; i <= depth; ++i)
        if (const KyrLightState* state = KyrCast<KyrLightState>(slots[i]))
            for (const auto& light : state->lights_)
                if (light) combined->AttachLight(light.Get());
    return combined;
}

void KyrLightState::UpdateTime(float time) {
    KyrRenderState::UpdateTime(time);
    for (const auto& light : lights_)
        if (light) light->UpdateTime(time);
}

int32_t KyrLightState::AttachLight(KyrLight* light) {
    if (!light) return kSlots;
    int32_t empty = kSlots;
    for (int32_t i = 0; i < kSlots; ++i) {
        const KyrLight* held = lights_[size_t(i)].Get();
        if (held && held->GetID() == light->GetID()) return kSlots;
        // The first gap is noted but the scan goes on, since the same ID may sit further along:
        // with A, empty, B, attaching B gives 8 and attaching C gives 1.
        if (!held && empty == kSlots) empty = i;
    }
    if (empty < kSlots) lights_[size_t(empty)] = light;
    return empty;
}

int32_t KyrLightState::DetachLight(KyrLight* light) {
    if (!light) return kSlots;
    for (int32_t i = 0; i < kSlots; ++i) {
        if (lights_[size_t(i)] && lights_[size_t(i)]->GetID() == light->GetID()) {
            // Later lights are not moved up, so their slot numbers stay valid and the gap is open
            // to a later AttachLight.
            lights_[size_t(i)].Reset();
            return i;
        }
    }
    return kSlots;
}

void KyrLightState::DetachLightAt(int32_t slot) {
    if (slot >= 0 && slot < kSlots) lights_[size_t(slot)].Reset();
}

KyrLight* KyrLightState::GetLight(int32_t slot) const {
    return slot >= 0 && slot < kSlots ? lights_[size_t(slot)].Get() : nullptr;
}

int32_t KyrLightState::GetLightCount() const {
    int32_t count = 0;
    for (const auto& light : lights_) count += light ? 1 : 0;
    return count;
}

}  // namespace vistrada
