/*
 * Implements what scene objects share: identity and name, saving and loading, a controller list
 * and a table of animatable fields. Loading takes two steps: Load reads the plain values and
 * queues the controller link, and Link later fills in the reference. The controller list is a
 * chain of counted references from controllers_ through each next_; attaching sets a controller's
 * way back to its object, and removal or the object's destruction clears it.
 */
#include "scene/core/kyr_object.h"

#include <cstring>

#include "base/string_format.h"
#include "scene/animation/kyr_controller.h"
#include "scene/animation/kyr_rada_controller.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/core/kyr_factory_registry.h"

namespace vistrada {

// ---- Registration ----

KYR_ABSTRACT_CLASS(KyrObject);

namespace {

// Unique, non-zero object IDs in creation order.
uint32_t NextObjectID() {
    static uint32_t next = 0;
    // The first ID is 1; when the counter wraps round, 0 is skipped.
    if (++next == 0) ++next;
    return next;
}

}  // namespace

KyrObject::KyrObject() : id_(NextObjectID()) {}

// The controllers_ member is released only after this body, so the list is still whole while it is
// walked.
KyrObject::~KyrObject() {
    // The controllers outlive their object only if someone else holds them;
    // they must not keep pointing at it.
    for (KyrController* c = controllers_.Get(); c; c = c->GetNext())
        if (c->object_ == this) c->object_ = nullptr;
}

const KyrTypeRecord& KyrObject::GetType() const { return kKyrObjectType; }

void KyrObject::Load(KyrStream& stream, KyrStreamLink& link) {
    // The reads follow the order in Save, except for the type name written there first, which is
    // not read here.
    stream.EnterLink(stream.ReadUInt(), link);
    const std::optional<std::string> name = stream.ReadString();
    SetName(name ? name->c_str() : nullptr);
    host_linked_ = stream.ReadBool();
    id_ = stream.ReadUInt();
    stream.QueueLinkId(link, stream.ReadUInt());
}

void KyrObject::Link(KyrStream& stream, KyrStreamLink& link) { stream.LinkReference(link, controllers_); }

bool KyrObject::Register(KyrStream& stream) {
    // When the stream refuses the object, its controllers are not visited from here either.
    if (!stream.InsertRegistered(this)) return false;
    if (controllers_) controllers_->Register(stream);
    return true;
}

void KyrObject::Save(KyrStream& stream) {
    stream.WriteString(GetType().GetName());
    stream.WriteLink(this);
    stream.WriteString(GetName());
    stream.WriteBool(host_linked_);
    stream.WriteUInt(id_);
    stream.WriteLink(controllers_.Get());
}

std::unique_ptr<KyrStringTree> KyrObject::BuildObjectTree(const KyrObject& object) {
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrObjectType, object));
    tree->Append(TreeLine("this =", string_printf("%p", static_cast<const void*>(&object))));
    tree->Append(TreeLine("ID   =", string_printf("%p", reinterpret_cast<void*>(uintptr_t{object.id_}))));
    tree->Append(TreeLineUnsigned("refs =", static_cast<uint32_t>(object.references_)));
    if (object.controllers_) {
        auto controllers = std::make_unique<KyrStringTree>("Controllers");
        for (const KyrController* c = object.controllers_.Get(); c; c = c->GetNext())
            controllers->AppendChild(c->BuildStringTree(false));
        tree->AppendChild(std::move(controllers));
    }
    return tree;
}

std::unique_ptr<KyrStringTree> KyrObject::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildObjectTree, kKyrObjectType);
}

int32_t KyrObject::MemoryUsed() const {
    // An empty name still counts 1 byte for its terminator; a missing one counts nothing.
    return 64 + (has_name_ ? static_cast<int32_t>(name_.size()) + 1 : 0);
}

int32_t KyrObject::DiskUsed() const {
    // Both strings counted here are written by Save, so the two must change together. A type name
    // of 9 characters and a name of 4 give 21 + 9 + 4 = 34.
    return 21 + static_cast<int32_t>(std::strlen(GetType().GetName())) +
           (has_name_ ? static_cast<int32_t>(name_.size()) : 0);
}

bool KyrObject::AddProperty(uint32_t id, void* field) {
    // The first registration of an ID stands and a second is refused, so the table holds at most
    // one entry per ID.
    for (const auto& entry : properties_)
        if (entry.id == id) return false;
    properties_.push_back({id, field, 0});
    return true;
}

bool KyrObject::AddProperty(uint32_t id, void* field, int32_t size) {
    // Goes through the virtual form, so an override still decides whether the ID is accepted; a
    // refused duplicate keeps its earlier field and size.
    if (!AddProperty(id, field)) return false;
    for (auto& entry : properties_)
        if (entry.id == id) entry.size = size;
    return true;
}

int32_t KyrObject::GetPropertySize(uint32_t id) const {
    for (const auto& entry : properties_)
        if (entry.id == id) return entry.size;
    return 0;
}

int32_t KyrObject::RemoveProperty(uint32_t id) {
    for (auto it = properties_.begin(); it != properties_.end(); ++it) {
        if (it->id == id) {
            properties_.erase(it);
            return 1;
        }
    }
    return 0;
}

void* KyrObject::GetProperty(uint32_t id) {
    for (const auto& entry : properties_)
        if (entry.id == id) return entry.field;
    return nullptr;
}

// The host hooks do nothing here and return 0; derived classes override those they need.
int32_t KyrObject::SaveHostData(ChunkWriter&) { return 0; }
int32_t KyrObject::LoadHostData(ChunkReader&) { return 0; }
int32_t KyrObject::BindHost(HostContext*) { return 0; }
void KyrObject::CollectHostFiles(std::vector<FileHandle*>&) {}
int32_t KyrObject::PublishHost(HostContext*) { return 0; }

KyrObject* KyrObject::FindByName(const char* name) { return NameEquals(name) ? this : nullptr; }

void KyrObject::FindAllByName(const char* name, std::vector<KyrObject*>& found) {
    if (NameEquals(name)) found.push_back(this);
}

KyrObject* KyrObject::Clone() { return nullptr; }

void KyrObject::FinishLoad() {}

void KyrObject::SetName(const char* name) {
    // The flag keeps a missing name apart from an empty one: GetName returns null only for the
    // first.
    has_name_ = name != nullptr;
    name_ = name ? name : "";
}

bool KyrObject::NameEquals(const char* name) const { return name && has_name_ && std::strcmp(name, name_.c_str()) == 0; }

// ---- Controller list ----

bool KyrObject::AttachController(KyrController* controller) {
    // A controller serves one object at a time, so an attached one must be removed before it can
    // go elsewhere.
    if (!controller || controller->GetObject()) return false;
    KyrController* last = nullptr;
    for (KyrController* c = controllers_.Get(); c; c = c->GetNext()) {
        if (c == controller) return false;
        last = c;
    }
    if (last)
        last->next_ = controller;
    else
        controllers_ = controller;
    controller->SetObject(this);
    return true;
}

bool KyrObject::RemoveController(KyrController* controller) {
    if (!controller) return false;
    // holder is the reference that leads to the controller, either the list head or the
    // predecessor's next_, so the head needs no case of its own. Removing B from A, B, C makes A's
    // next_ point to C.
    KyrRef<KyrController>* holder = &controllers_;
    while (*holder && holder->Get() != controller) holder = &(*holder)->next_;
    if (!*holder) return false;
    const KyrRef<KyrController> keep = controller;  // alive until unlinked
    controller->SetObject(nullptr);
    *holder = controller->next_;
    // Otherwise the removed controller would keep the rest of the list alive.
    controller->next_.Reset();
    return true;
}

KyrController* KyrObject::GetControllers() const { return controllers_.Get(); }

KyrController* KyrObject::FindTrack(int32_t param_id) const {
    for (KyrController* c = controllers_.Get(); c; c = c->GetNext()) {
        // Controllers of other types cast to null and are passed over.
        const KyrRadaController* track = KyrCast<KyrRadaController>(c);
        if (track && track->GetParamID() == param_id) return c;
    }
    return nullptr;
}

// The next pointer is read after Update, so an Update must not remove its own controller:
// RemoveController clears next_, which would end the walk early.
void KyrObject::UpdateControllers(float time, int32_t mode) {
    for (KyrController* c = controllers_.Get(); c; c = c->GetNext())
        if (mode < 0 || c->GetMode() == mode) c->Update(time);
}

}  // namespace vistrada
