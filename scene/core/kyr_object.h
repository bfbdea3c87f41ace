// KyrObject, the root of every scene-graph class, with its counted references.
//
// What all scene objects share: the run-time type record, an intrusive
// reference count with counted references (KyrRef), a name, a 32-bit ID kept
// across save and load, the list of attached controllers, the property table
// through which controllers find the fields they animate, the five hooks that
// bind objects to the hosting framework, size reporting and the debug text
// tree.
//
// The ID is unique and non-zero: objects take the next value of a process-wide
// counter when created (a loaded object takes its ID from the stream).
//
// Sections: counted references | KyrObject | narrowing cast | inline bodies
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scene/core/kyr_type_record.h"

namespace vistrada {

class ChunkReader;
class ChunkWriter;
class FileHandle;
class KyrController;
class KyrObject;
class KyrStream;
class KyrStreamLink;
class KyrStringTree;
struct HostContext;

// ---- Counted references ----------------------------------------------------

// The untyped part of KyrRef. Assigning another object first counts the new
// one, then releases the old one; the release that brings a count to 0
// destroys the object at once.
class KyrRefBase {
public:
    KyrObject* GetObject() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    void Reset() { Assign(nullptr); }

protected:
    KyrRefBase() = default;
    explicit KyrRefBase(KyrObject* object);
    KyrRefBase(const KyrRefBase& other) : KyrRefBase(other.object_) {}
    KyrRefBase(KyrRefBase&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ~KyrRefBase();
    void Assign(KyrObject* object);
    void Move(KyrRefBase& other) noexcept;

    KyrObject* object_ = nullptr;
};

template <class T>
class KyrRef : public KyrRefBase {
public:
    KyrRef() = default;
    KyrRef(T* object) : KyrRefBase(object) {}  // NOLINT: implicit like a pointer
    KyrRef(const KyrRef& other) = default;
    KyrRef(KyrRef&& other) noexcept = default;
    template <class U>
    KyrRef(const KyrRef<U>& other) : KyrRefBase(static_cast<T*>(other.Get())) {}

    KyrRef& operator=(const KyrRef& other) {
        Assign(other.object_);
        return *this;
    }
    KyrRef& operator=(KyrRef&& other) noexcept {
        Move(other);
        return *this;
    }
    KyrRef& operator=(T* object) {
        Assign(object);
        return *this;
    }

    T* Get() const { return static_cast<T*>(object_); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    bool operator==(const T* object) const { return Get() == object; }
};

// ---- KyrObject -------------------------------------------------------------

class KyrObject {
public:
    KyrObject();
    KyrObject(const KyrObject&) = delete;
    KyrObject& operator=(const KyrObject&) = delete;

    static const KyrTypeRecord& ClassType() { return kKyrObjectType; }

    // ---- Virtual operations, in slot order ----
    virtual const KyrTypeRecord& GetType() const;
    virtual void Load(KyrStream& stream, KyrStreamLink& link);
    virtual void Link(KyrStream& stream, KyrStreamLink& link);
    virtual bool Register(KyrStream& stream);
    virtual void Save(KyrStream& stream);
    virtual std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const;
    virtual int32_t MemoryUsed() const;
    virtual int32_t DiskUsed() const;
    virtual bool AddProperty(uint32_t id, void* field);
    virtual int32_t RemoveProperty(uint32_t id);
    virtual void* GetProperty(uint32_t id);
    virtual int32_t SaveHostData(ChunkWriter& file);
    virtual int32_t LoadHostData(ChunkReader& file);
    virtual int32_t BindHost(HostContext* context);
    virtual void CollectHostFiles(std::vector<FileHandle*>& files);
    virtual int32_t PublishHost(HostContext* context);
    virtual ~KyrObject();
    virtual KyrObject* FindByName(const char* name);
    virtual void FindAllByName(const char* name, std::vector<KyrObject*>& found);
    virtual KyrObject* Clone();
    virtual void FinishLoad();

    // ---- Type tests ----
    bool IsExactly(const KyrTypeRecord& type) const { return GetType().IsExactly(type); }
    bool IsDerived(const KyrTypeRecord& type) const { return GetType().IsDerived(type); }

    // ---- Names and IDs ----
    // Copies the text up to its first NUL; null clears the name.
    void SetName(const char* name);
    const char* GetName() const { return has_name_ ? name_.c_str() : nullptr; }
    // Byte-wise comparison; a missing name on either side never matches.
    bool NameEquals(const char* name) const;
    uint32_t GetID() const { return id_; }
    void SetID(uint32_t id) { id_ = id; }
    // The same with the field's size in bytes, which tracks check before
    // they write (a property added without one has size 0: unknown).
    bool AddProperty(uint32_t id, void* field, int32_t size);
    int32_t GetPropertySize(uint32_t id) const;
    bool IsHostLinked() const { return host_linked_; }
    void SetHostLinked(bool linked) { host_linked_ = linked; }

    // ---- Reference count ----
    int32_t GetReferences() const { return references_; }
    void IncrementReferences() { ++references_; }
    // Destroys the object when the count reaches 0.
    void DecrementReferences() {
        if (--references_ == 0) delete this;
    }

    // ---- Controller list ----
    bool AttachController(KyrController* controller);
    bool RemoveController(KyrController* controller);
    KyrController* GetControllers() const;
    bool HasControllers() const { return bool(controllers_); }
    // The first attached Rada track whose param ID equals `param_id`.
    KyrController* FindTrack(int32_t param_id) const;
    // Update (time) of every attached controller whose mode is `mode`, in
    // list order; a negative mode runs all of them.
    void UpdateControllers(float time, int32_t mode);

    // The builder of KyrObject's own lines, for derived classes' trees.
    static std::unique_ptr<KyrStringTree> BuildObjectTree(const KyrObject& object);

protected:
    friend class KyrStream;

    int32_t references_ = 0;

private:
    // What every update pass reads comes first; the property table and the
    // name after it.
    bool host_linked_ = false;
    bool has_name_ = false;
    uint32_t id_;
    KyrRef<KyrController> controllers_;
    struct Property {
        uint32_t id;
        void* field;
        int32_t size;
    };
    std::vector<Property> properties_;
    std::string name_;
};

// ---- Narrowing cast --------------------------------------------------------

// The object as a T when it is derived from T, else null.
template <class T>
T* KyrCast(KyrObject* object) {
    return object && object->IsDerived(T::ClassType()) ? static_cast<T*>(object) : nullptr;
}
template <class T>
const T* KyrCast(const KyrObject* object) {
    return object && object->IsDerived(T::ClassType()) ? static_cast<const T*>(object) : nullptr;
}

// ---- Inline bodies ---------------------------------------------------------

inline KyrRefBase::KyrRefBase(KyrObject* object) : object_(object) {
    if (object_) object_->IncrementReferences();
}

inline KyrRefBase::~KyrRefBase() {
    if (object_) object_->DecrementReferences();
}

inline void KyrRefBase::Assign(KyrObject* object) {
    if (object == object_) return;
    if (object) object->IncrementReferences();
    KyrObject* old = std::exchange(object_, object);
    if (old) old->DecrementReferences();
}

inline void KyrRefBase::Move(KyrRefBase& other) noexcept {
    if (&other == this) return;
    KyrObject* old = std::exchange(object_, std::exchange(other.object_, nullptr));
    if (old) old->DecrementReferences();
}

}  // namespace vistrada
