/*
 * Implements the common part of a scene tree node: its transforms, render states, effects,
 * streaming and drawing entry. An update runs downward from a parent's world transform to this
 * node's, then bounds are refreshed back up to the root. Render states are pushed on a stack from
 * the root towards the leaf and popped in exact reverse. Effects form a chain of owning references
 * starting at effects_, and each attached effect points back at its spatial, so the chain and the
 * back pointers have to change together. Rarely used data sits in a separately allocated block.
 */
#include "scene/core/kyr_spatial.h"

#include <algorithm>

#include "scene/animation/kyr_controller.h"
#include "scene/effects/kyr_effect_state.h"
#include "scene/cameras/kyr_camera.h"
#include "scene/core/kyr_renderer.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/core/kyr_factory_registry.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrSpatial, KyrObject);
KYR_ABSTRACT_CLASS(KyrSpatial);

// ---- Construction ----------------------------------------------------------

KyrSpatial::KyrSpatial() {
    // Each property hands out the address of a live member. A value written through it skips the
    // update code, so a changed local transform reaches world_ only at the next
    // UpdateWorldTransforms.
    AddProperty(kPropertyLocalTranslate, &local_.translate, int32_t(sizeof(local_.translate)));
    AddProperty(kPropertyLocalRotate, &local_.rotate, int32_t(sizeof(local_.rotate)));
    AddProperty(kPropertyLocalScale, &local_.scale, int32_t(sizeof(local_.scale)));
    AddProperty(kPropertyLocalScaleRotation, &local_.scale_rotation, int32_t(sizeof(local_.scale_rotation)));
    AddProperty(kPropertyVisible, &visible_, int32_t(sizeof(visible_)));
}

KyrSpatial::~KyrSpatial() {
    // References held elsewhere can keep an effect alive after this spatial, so back pointers to
    // it are cleared. An effect that targets something else is left alone.
    for (KyrEffectState* e = effects_.Get(); e; e = e->GetNext())
        if (e->target_ == this) e->target_ = nullptr;
}

// ---- Stream ----------------------------------------------------------------

void KyrSpatial::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrObject::Load(stream, link);
    // The reading order is the file format and must match Save field by field; rotation comes
    // before translation here, unlike the property order.
    local_.rotate = stream.ReadQuaternion();
    local_.translate = stream.ReadVector3();
    local_.scale = stream.ReadVector3();
    local_.scale_rotation = stream.ReadQuaternion();
    visible_ = stream.ReadBool();
    offset_.rotate = stream.ReadQuaternion();
    offset_.translate = stream.ReadVector3();
    offset_.scale = stream.ReadVector3();
    offset_.scale_rotation = stream.ReadQuaternion();
    // Ids are queued as effects first, then states. Link takes them in that same order, so the two
    // methods must change together.
    stream.QueueLinkId(link, stream.ReadUInt());  // effects
    const int32_t count = stream.ReadCount(4);
    // The slots are created empty here so that Link has exactly one to fill for each queued state
    // id.
    states_.assign(static_cast<size_t>(count), {});
    for (int32_t i = 0; i < count; ++i) stream.QueueLinkId(link, stream.ReadUInt());
}

void KyrSpatial::Link(KyrStream& stream, KyrStreamLink& link) {
    KyrObject::Link(stream, link);
    stream.LinkReference(link, effects_);
    for (auto& state : states_) stream.LinkReference(link, state);
}

bool KyrSpatial::Register(KyrStream& stream) {
    // When the base answers false, neither the effects nor the states are registered from here.
    if (!KyrObject::Register(stream)) return false;
    if (effects_) effects_->Register(stream);
    ForEachState([&](KyrRenderState* state) { state->Register(stream); });
    return true;
}

void KyrSpatial::Save(KyrStream& stream) {
    KyrObject::Save(stream);
    stream.WriteQuaternion(local_.rotate);
    stream.WriteVector3(local_.translate);
    stream.WriteVector3(local_.scale);
    stream.WriteQuaternion(local_.scale_rotation);
    stream.WriteBool(visible_);
    stream.WriteQuaternion(offset_.rotate);
    stream.WriteVector3(offset_.translate);
    stream.WriteVector3(offset_.scale);
    stream.WriteQuaternion(offset_.scale_rotation);
    stream.WriteLink(effects_.Get());
    // The count leaves out empty slots and must equal the number of links written next, because
    // Load reads exactly that many ids.
    stream.WriteInt(GetStateCount());
    ForEachState([&](KyrRenderState* state) { stream.WriteLink(state); });
}

// Passed to KyrStringTree::Make as a plain function, hence static and taking a KyrObject. The
// downcast is unchecked, so it may only be given a KyrSpatial.
std::unique_ptr<KyrStringTree> KyrSpatial::BuildSpatialTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrSpatial&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrSpatialType, object));
    tree->Append(TreeLine("local rotate =", FormatQuaternion(self.local_.rotate)));
    tree->Append(TreeLine("local translate =", FormatVector(self.local_.translate)));
    tree->Append(TreeLine("local scale =", FormatVector(self.local_.scale)));
    tree->Append(TreeLine("local scale rotation =", FormatQuaternion(self.local_.scale_rotation)));
    tree->Append(TreeLine("visible =", self.visible_));
    tree->Append(TreeLine("offset rotate =", FormatQuaternion(self.offset_.rotate)));
    tree->Append(TreeLine("offset translate =", FormatVector(self.offset_.translate)));
    tree->Append(TreeLine("offset scale =", FormatVector(self.offset_.scale)));
    tree->Append(TreeLine("offset scale rotation =", FormatQuaternion(self.offset_.scale_rotation)));
    tree->Append(TreeLine("node bound =", FormatSphere(self.node_bound_)));
    tree->Append(TreeLine("force cull =", self.force_cull_));
    // The qualified call gets the base class's section; a virtual call would go to the most
    // derived BuildStringTree instead.
    tree->AppendChild(self.KyrObject::BuildStringTree(false));
    auto effects = std::make_unique<KyrStringTree>("Effect States");
    for (const KyrEffectState* e = self.effects_.Get(); e; e = e->GetNext()) effects->AppendChild(e->BuildStringTree(false));
    tree->AppendChild(std::move(effects));
    auto states = std::make_unique<KyrStringTree>("Render States");
    self.ForEachState([&](const KyrRenderState* state) { states->AppendChild(state->BuildStringTree(false)); });
    tree->AppendChild(std::move(states));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrSpatial::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildSpatialTree, kKyrSpatialType);
}

int32_t KyrSpatial::MemoryUsed() const {
    // The vector is counted by capacity, not size, because that is what it has allocated. The
    // states and effects themselves are not included.
    return KyrObject::MemoryUsed() + static_cast<int32_t>(sizeof(KyrSpatial) - sizeof(KyrObject)) +
           static_cast<int32_t>(states_.capacity() * sizeof(KyrRef<KyrRenderState>)) +
           (extra_ ? static_cast<int32_t>(sizeof(Extra)) : 0);
}

// The fixed 121 bytes are two transforms of 56 (two quaternions of 16 and two vectors of 12 each),
// 1 for the visible flag, 4 for the effect link and 4 for the state count. Three states add 12,
// giving 133 on top of the base. A field added to Save has to be added here too.
int32_t KyrSpatial::DiskUsed() const { return KyrObject::DiskUsed() + 121 + 4 * GetStateCount(); }

// The host context is not used; each effect publishes itself, and the result is always 0.
int32_t KyrSpatial::PublishHost(HostContext*) {
    for (KyrEffectState* e = effects_.Get(); e; e = e->GetNext()) e->PublishEffect();
    return 0;
}

KyrObject* KyrSpatial::FindByName(const char* name) {
    // The spatial's own name is tried first, then its states in slot order. Effects are not
    // searched.
    if (KyrObject* found = KyrObject::FindByName(name)) return found;
    for (const auto& state : states_)
        if (state)
            if (KyrObject* found = state->FindByName(name)) return found;
    return nullptr;
}

void KyrSpatial::FindAllByName(const char* name, std::vector<KyrObject*>& found) {
    KyrObject::FindAllByName(name, found);
    ForEachState([&](KyrRenderState* state) { state->FindAllByName(name, found); });
}

// ---- Update passes ---------------------------------------------------------

void KyrSpatial::RunPreprocess(float time) {
    // Pre-process, transform and post-process controllers run in separate passes; the transform
    // ones run inside UpdateWorldData.
    if (HasControllers()) UpdateControllers(time, KyrController::PREPROCESS);
}

void KyrSpatial::RunPostprocess(float time) {
    if (HasControllers()) UpdateControllers(time, KyrController::POSTPROCESS);
}

void KyrSpatial::Pick(const KyrVector3f&, const KyrVector3f&, std::vector<KyrSpatial*>&) {}

void KyrSpatial::DrawEffects(KyrRenderer&) {
    for (KyrEffectState* e = effects_.Get(); e; e = e->GetNext()) e->DrawEffect();
}

void KyrSpatial::UpdateWorldData(float time) {
    update_time_ = time;
    // States and effects get the new time before the transform controllers run, so at this point
    // world_ still holds the previous update's result.
    ForEachState([&](KyrRenderState* state) { state->UpdateTime(time); });
    for (KyrEffectState* e = effects_.Get(); e; e = e->GetNext()) e->UpdateEffect(time);
    // Controllers come before the world transform, so that a local transform they change takes
    // effect in this same update.
    if (HasControllers()) UpdateControllers(time, KyrController::TRANSFORM);
    UpdateWorldTransforms();
}

void KyrSpatial::UpdateWorldTransforms() {
    // Reads the parent's world_ as it stands, so the parent must be updated first. A root uses its
    // local transform alone.
    if (parent_)
        ComposeLayer(parent_->world_, local_, world_);
    else
        ComposeLayer(local_, world_);
    UpdateOffsetWorld();
}

// Sets the world directly and leaves local_ alone, so the next UpdateWorldTransforms replaces this
// value.
void KyrSpatial::SetWorld(const KyrMatrix4& world) {
    world_ = world;
    UpdateOffsetWorld();
}

void KyrSpatial::UpdateOffsetWorld() {
    // Most spatials have no offset: their offset world is their world.
    offset_identity_ = offset_.IsIdentity();
    // The extra block is allocated only when there is a real offset. When the flag is set, a
    // stored offset world may be out of date and must not be used.
    if (!offset_identity_) ComposeLayer(world_, offset_, GetExtra().offset_world);
}

// The bound is computed after the transforms because it depends on them. Only the spatial where
// the update began passes initiator as true; otherwise every level would climb to the root again.
void KyrSpatial::UpdateGeometricState(float time, bool initiator) {
    UpdateWorldData(time);
    UpdateWorldBound();
    if (initiator) PropagateBoundToRoot();
}

void KyrSpatial::PropagateBoundToRoot() {
    // The nearest parent goes first, so each ancestor works from bounds that are already refreshed
    // below it.
    for (KyrSpatial* s = parent_; s; s = s->parent_) s->UpdateWorldBound();
}

void KyrSpatial::UpdateRenderStates(KyrStateStack* stack) {
    // With a stack given, the ancestors' states are expected to be on it already, so only this
    // spatial's own are added and then taken off again.
    if (stack) {
        ForEachState([&](KyrRenderState* state) { stack->Push(state); });
        stack->BeginPass();
        UpdateRenderState(*stack);
        stack->EndPass();
        // Popping runs backwards through the slots to undo the pushes in reverse order, leaving
        // the stack as the caller had it.
        for (auto it = states_.rbegin(); it != states_.rend(); ++it)
            if (*it) stack->Pop(it->Get());
        return;
    }
    // A fresh stack with the states from the root down to this spatial.
    auto fresh = std::make_unique<KyrStateStack>();
    std::vector<KyrSpatial*> path;
    // The path is collected from this spatial up to the root, so pushing reads it backwards and
    // popping reads it forwards. For a root with states A and B above a leaf with C, the pushes
    // are A, B, C and the pops C, B, A.
    for (KyrSpatial* s = this; s; s = s->parent_) path.push_back(s);
    for (auto level = path.rbegin(); level != path.rend(); ++level)
        (*level)->ForEachState([&](KyrRenderState* state) { fresh->Push(state); });
    fresh->BeginPass();
    UpdateRenderState(*fresh);
    fresh->EndPass();
    for (KyrSpatial* level : path)
        for (auto it = level->states_.rbegin(); it != level->states_.rend(); ++it)
            if (*it) fresh->Pop(it->Get());
}

// ---- Drawing ---------------------------------------------------------------

void KyrSpatial::OnDraw(KyrRenderer& renderer) {
    if (force_cull_) return;
    KyrCamera* camera = renderer.GetCamera();
    if (!camera) return;
    // The plane state is saved and restored around Draw, so changes made to it below this spatial
    // do not carry over to its siblings.
    const uint32_t plane_state = camera->GetPlaneState();
    if (visible_) Draw(renderer);
    camera->SetPlaneState(plane_state);
}

// ---- Render states ---------------------------------------------------------

KyrRef<KyrRenderState> KyrSpatial::SetState(KyrRenderState* state) {
    // Keeps at most one state per type. A state of a known type takes over its old slot and the
    // replaced one is returned; a new type goes to the front. From fog, alpha, setting another
    // alpha keeps the order, while setting dither gives dither, fog, alpha.
    if (!state) return {};
    const int32_t type = state->GetStateType();
    for (auto& slot : states_) {
        if (slot && slot->GetStateType() == type) {
            KyrRef<KyrRenderState> previous = slot;
            slot = state;
            return previous;
        }
    }
    states_.insert(states_.begin(), KyrRef<KyrRenderState>(state));
    return {};
}

KyrRenderState* KyrSpatial::GetState(int32_t type) const {
    for (const auto& slot : states_)
        if (slot && slot->GetStateType() == type) return slot.Get();
    return nullptr;
}

KyrRef<KyrRenderState> KyrSpatial::RemoveState(int32_t type) {
    for (auto it = states_.begin(); it != states_.end(); ++it) {
        if (*it && (*it)->GetStateType() == type) {
            // The copy keeps the state alive once erase has destroyed the slot's reference.
            KyrRef<KyrRenderState> removed = *it;
            states_.erase(it);
            return removed;
        }
    }
    return {};
}

int32_t KyrSpatial::GetStateCount() const {
    return static_cast<int32_t>(std::count_if(states_.begin(), states_.end(), [](const auto& s) { return bool(s); }));
}

// ---- Effects ---------------------------------------------------------------

bool KyrSpatial::AttachEffect(KyrEffectState* effect) {
    // An effect that already has a target is refused, since its single next_ link can serve only
    // one chain.
    if (!effect || effect->GetTarget()) return false;
    KyrEffectState* last = nullptr;
    // The walk both rejects a duplicate and finds the tail, so effects stay in the order they were
    // attached.
    for (KyrEffectState* e = effects_.Get(); e; e = e->GetNext()) {
        if (e == effect) return false;
        last = e;
    }
    if (last)
        last->next_ = effect;
    else
        effects_ = effect;
    effect->SetTarget(this);
    return true;
}

bool KyrSpatial::RemoveEffect(KyrEffectState* effect) {
    if (!effect) return false;
    // Points at the reference that holds the effect, either effects_ or a predecessor's next_, so
    // the head needs no special case.
    KyrRef<KyrEffectState>* holder = &effects_;
    while (*holder && holder->Get() != effect) holder = &(*holder)->next_;
    if (!*holder) return false;
    // The chain may hold the last reference to the effect. This one keeps it alive while its next_
    // is still read and reset below.
    const KyrRef<KyrEffectState> keep = effect;
    effect->SetTarget(nullptr);
    *holder = effect->next_;
    // Cuts the removed effect off from the rest of the chain, which it would otherwise go on
    // holding.
    effect->next_.Reset();
    return true;
}

KyrEffectState* KyrSpatial::GetEffects() const { return effects_.Get(); }

// ---- Fields ----------------------------------------------------------------

void KyrSpatial::GetWorldTriple(KyrMatrix3& rotate, KyrVector3f& translate, float& scale) const {
    // A triple stored by SetWorldTriple takes precedence over one derived from world_.
    if (extra_ && extra_->world_triple_written) {
        rotate = extra_->world_rotate;
        translate = extra_->world_translate;
        scale = extra_->world_scale;
        return;
    }
    translate = world_.Translation();
    rotate = world_.Upper3();
    scale = 0.0f;
    float lengths[3];
    // One number has to stand for three axis scales, so the largest column length is used. Lengths
    // 2, 3 and 0 give a scale of 3.
    for (int c = 0; c < 3; ++c) {
        lengths[c] = world_.Column(c).Length();
        scale = std::max(scale, lengths[c]);
    }
    for (int c = 0; c < 3; ++c) {
        // A column of zero length stays as it is, which avoids dividing by zero; the others become
        // unit length.
        if (!(lengths[c] > 0.0f)) continue;
        for (int r = 0; r < 3; ++r) rotate.m[r][c] /= lengths[c];
    }
}

// Stores the triple beside world_ without changing it, so only GetWorldTriple returns these
// values.
void KyrSpatial::SetWorldTriple(const KyrMatrix3& rotate, const KyrVector3f& translate, float scale) {
    Extra& extra = GetExtra();
    extra.world_rotate = rotate;
    extra.world_translate = translate;
    extra.world_scale = scale;
    extra.world_triple_written = true;
}

// Allocates on first use, so it is for writers; readers test extra_ themselves, as GetWorldTriple
// does.
KyrSpatial::Extra& KyrSpatial::GetExtra() {
    if (!extra_) extra_ = std::make_unique<Extra>();
    return *extra_;
}

}  // namespace vistrada
