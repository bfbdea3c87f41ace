// KyrTextureState: the textures of the four texture units, slot i on unit i.
#pragma once

#include <array>

#include "scene/states/kyr_render_state.h"
#include "scene/textures/kyr_texture.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrTextureState);

class KyrTextureState : public KyrRenderState {
public:
    static constexpr int32_t kUnits = 4;

    KyrTextureState() = default;

    static const KyrTypeRecord& ClassType() { return kKyrTextureStateType; }

    // ---- KyrObject operations: the record is 4 link ids, one per unit ----
    const KyrTypeRecord& GetType() const override { return kKyrTextureStateType; }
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
    int32_t GetStateType() const override { return TEXTURE; }
    // The controllers, then each texture's time update in unit order.
    void UpdateTime(float time) override;

    // Puts the texture on the unit and hands the previous one back; a unit
    // outside 0 to 3 takes nothing.
    KyrRef<KyrTexture> SetTexture(int32_t unit, KyrTexture* texture);
    // None for an empty unit or one outside 0 to 3.
    KyrTexture* GetTexture(int32_t unit) const;
    void RemoveTexture(int32_t unit);
    int32_t GetTextureCount() const;

    static std::unique_ptr<KyrStringTree> BuildTextureStateTree(const KyrObject& object);

private:
    std::array<KyrRef<KyrTexture>, kUnits> textures_;
};

}  // namespace vistrada
