// KyrLightState: up to eight lights. Unlike the other kinds, the effective
// light state of a geometry is not the nearest one on its path but a new
// state holding the union of the lights met from the root down: the first
// eight distinct lights (by ID), in root-to-leaf and slot order.
#pragma once

#include <array>

#include "scene/lights/kyr_light.h"
#include "scene/states/kyr_render_state.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrLightState);

class KyrLightState : public KyrRenderState {
public:
    static constexpr int32_t kSlots = 8;

    KyrLightState() = default;

    static const KyrTypeRecord& ClassType() { return kKyrLightStateType; }

    // ---- KyrObject operations: the record is 8 link ids, one per slot ----
    const KyrTypeRecord& GetType() const override { return kKyrLightStateType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Link(KyrStream& stream, KyrStreamLink& link) override;
    bool Register(KyrStream& stream) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    KyrObject* FindByName(const char* name) override;
    void FindAllByName(const char* name, std::vector<KyrObject*>& found) override;

    // ---- KyrRenderState operations ----
    int32_t GetStateType() const override { return LIGHT; }
    // A new state with the union of the lights of slots 0 to depth.
    KyrRenderState* Combine(KyrRenderState* const* slots, int32_t depth) override;
    // The controllers, then each light's time update in slot order.
    void UpdateTime(float time) override;

    // The first empty slot, or 8 for a null light, a light whose ID is
    // already present, or a full state.
    int32_t AttachLight(KyrLight* light);
    // Empties the first slot holding a light with the light's ID; 8 when none.
    int32_t DetachLight(KyrLight* light);
    void DetachLightAt(int32_t slot);
    // None for an empty slot or one outside 0 to 7.
    KyrLight* GetLight(int32_t slot) const;
    int32_t GetLightCount() const;

    static std::unique_ptr<KyrStringTree> BuildLightStateTree(const KyrObject& object);

private:
    std::array<KyrRef<KyrLight>, kSlots> lights_;
};

}  // namespace vistrada
