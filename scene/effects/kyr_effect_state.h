// KyrEffectState: the base of the procedural drawings attached to a spatial.
//
// A spatial holds its first effect by counted reference and each effect the
// next; the effect points back at its spatial (its target) with a plain
// pointer. Concrete effects supply their effect type and drawing.
#pragma once

#include "scene/core/kyr_field.h"
#include "scene/core/kyr_object.h"
#include "scene/core/kyr_string_tree.h"

namespace vistrada {

class KyrSpatial;

KYR_DECLARE_TYPE(KyrEffectState);

class KyrEffectState : public KyrObject {
public:
    static const KyrTypeRecord& ClassType() { return kKyrEffectStateType; }

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrEffectStateType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Link(KyrStream& stream, KyrStreamLink& link) override;
    bool Register(KyrStream& stream) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    KyrObject* FindByName(const char* name) override;
    void FindAllByName(const char* name, std::vector<KyrObject*>& found) override;

    // ---- Operations added by KyrEffectState, in slot order ----
    virtual void SetTarget(KyrSpatial* target);
    virtual int32_t GetEffectType() const = 0;
    // Update (time) of every attached controller, whatever its mode.
    virtual bool UpdateEffect(float time);
    virtual bool PublishEffect();
    virtual bool DrawEffect();

    KyrSpatial* GetTarget() const { return target_; }
    KyrEffectState* GetNext() const { return next_.Get(); }

    static std::unique_ptr<KyrStringTree> BuildEffectStateTree(const KyrObject& object);
    // The debug tree of an effect whose own lines are its labelled fields:
    // the header, one line per labelled field, then the object part.
    template <class Effect>
    static std::unique_ptr<KyrStringTree> BuildFieldEffectTree(const KyrObject& object) {
        auto tree = std::make_unique<KyrStringTree>(TreeHeader(Effect::ClassType(), object));
        AppendFieldLines(*tree, object, Effect::Fields());
        tree->AppendChild(object.KyrObject::BuildStringTree(false));
        return tree;
    }

protected:
    KyrEffectState() = default;

private:
    friend class KyrSpatial;
    friend class KyrStream;

    KyrSpatial* target_ = nullptr;
    KyrRef<KyrEffectState> next_;
};

}  // namespace vistrada
