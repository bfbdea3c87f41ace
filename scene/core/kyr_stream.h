// KyrStream: scene graphs as flat little-endian byte sequences and back, the
// host passes that bind a loaded scene to the framework, host-data chunks, and
// the text dump of a scene.
//
// A body is a sequence of object records up to the end of the data, without a
// count or terminator. A record is: optionally the top-level marker (the
// string "Top Level"), the class key (the full type name), the KyrObject
// fields, then the fields of each class from the base down. Values: integers,
// unsigned and floats are 32-bit little-endian, booleans one byte, strings a
// 32-bit length and that many bytes (no terminator; a length below 1 reads as
// no string), references a 32-bit link id (0 for none). A file adds a 21-byte
// header in front: "Lumen3D Version 1.06" and a 0 byte.
//
// Link ids: a saved object's link id is its registration index + 1, so every
// non-zero id in a body names a record of the same body; readers accept any
// 32-bit value, and an id that names nothing yields a null reference.
//
// Loading is defensive, because bodies come from documents and files made
// elsewhere: reads never pass the end of the data, counts are checked against
// the bytes left before anything is allocated, every resolved reference is
// checked against the class its field needs (a wrong class yields a null
// reference), and after linking the counted references must form a graph
// without cycles, no deeper than kMaxLinkDepth, whose full expansion (what a
// recursive walk visits) stays below kMaxExpandedObjects; controllers and
// effect states must each sit in one list only. Anything else fails the load
// and releases everything it created.
//
// Sections: top-level list | binary form | loading services | registration |
// sizes and passes | host data | reading and writing values
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "scene/core/kyr_math.h"
#include "scene/core/kyr_object.h"

namespace vistrada {

class ChunkReader;
class ChunkWriter;
class FileHandle;
struct HostContext;

// The current class key of a stored one: legacy keys carry the old library
// prefix "Lmn", and two container classes had other names.
std::string RewriteClassKey(std::string key);

// What one object's Load queued for its Link: the link ids of its references,
// in reading order, taken back in the same order.
class KyrStreamLink {
public:
    KyrObject* GetObject() const { return object_.Get(); }

private:
    friend class KyrStream;
    KyrRef<KyrObject> object_;  // held until the load ends
    std::vector<uint32_t> ids_;
    size_t cursor_ = 0;
};

class KyrStream {
public:
    static constexpr int kHeaderSize = 21;
    static constexpr int kCurrentVersion = 106;
    static constexpr int kMaxLinkDepth = 1024;
    static constexpr uint64_t kMaxExpandedObjects = uint64_t{1} << 22;

    KyrStream();
    ~KyrStream();
    KyrStream(const KyrStream&) = delete;
    KyrStream& operator=(const KyrStream&) = delete;

    // ---- Top-level list ----
    // False for null or an object already in the list; takes a reference.
    bool Insert(KyrObject* object);
    bool Remove(KyrObject* object);
    void RemoveAll();
    int GetObjectCount() const { return static_cast<int>(top_level_.size()); }
    KyrObject* GetObjectAt(int index) const;
    bool IsTopLevel(const KyrObject* object) const;

    // ---- Binary form ----
    bool LoadFile(const char* path);
    // Reads records from `start` up to `size`; start 0 (a body without
    // header) sets the version to 1.06 first.
    bool LoadBuffer(int32_t start, int32_t size, const uint8_t* buffer);
    // The body of the top-level objects' graph, exactly as large as the sum
    // of their DiskUsed plus 13 bytes per top-level object.
    bool SaveBuffer(std::vector<uint8_t>& body);
    // The whole file: the header and the body.
    bool SaveBytes(std::vector<uint8_t>& bytes);
    bool SaveFile(const char* path);
    // Header line: the path; children: the collapsed trees of the top-level
    // objects.
    bool SaveText(const char* path, int indent);
    // The same text into a string, with a given header; `expand` opens every
    // collapsed tree once.
    std::string SaveText(const std::string& header, int indent, bool expand);

    int32_t GetVersionMajor() const { return version_major_; }
    int32_t GetVersionMinor() const { return version_minor_; }
    // major × 100 + minor: 106 for 1.06.
    int32_t GetVersion() const { return version_major_ * 100 + version_minor_; }

    // Why the last load failed, for people ("" after a success), and the
    // matching framework status: 3 cannot open, 6 not a scene file, 5 bad body.
    const std::string& GetLastError() const { return last_error_; }
    uint32_t GetLastErrorStatus() const { return last_error_status_; }

    // ---- Loading services for Load and Link ----
    // The link record of an object a creation function just made; the
    // stream holds the object until the load ends.
    KyrStreamLink& CreateLink(KyrObject* object);
    // Enters the object's link under its link id; the first entry is kept.
    void EnterLink(uint32_t link_id, KyrStreamLink& link);
    void QueueLinkId(KyrStreamLink& link, uint32_t link_id);
    uint32_t GetNextLinkId(KyrStreamLink& link);
    // During Link: the object loaded under the id, null for 0 or unknown.
    KyrObject* GetObjectFromLinkId(uint32_t link_id) const;
    // Takes the next queued id and resolves it into a counted reference when
    // the object is a T (else the reference becomes null).
    template <class T>
    void LinkReference(KyrStreamLink& link, KyrRef<T>& field) {
        T* object = KyrCast<T>(GetObjectFromLinkId(GetNextLinkId(link)));
        field = object;
        if (object) RecordReference(link, object, field);
    }
    // The same for a plain (uncounted) pointer.
    template <class T>
    T* LinkPointer(KyrStreamLink& link) {
        return KyrCast<T>(GetObjectFromLinkId(GetNextLinkId(link)));
    }

    // A plain pointer that must not keep its object alive (a skin's bones, the
    // spatials of an IK chain: they usually sit in the tree that holds the
    // controller, and a counted reference would close a cycle). Once the
    // links are made, a pointer to an object that nothing but the load
    // itself holds is cleared, so that it cannot outlive its object.
    template <class T>
    void LinkWeakPointer(KyrStreamLink& link, T*& field) {
        field = LinkPointer<T>(link);
        if (field) weak_pointers_.push_back({field, [&field] { field = nullptr; }});
    }

    // ---- Registration ----
    // Enters the object in the registration map and list; false when it was
    // registered already.
    bool InsertRegistered(KyrObject* object);
    bool IsRegistered(const KyrObject* object) const;
    int GetRegisteredCount() const { return static_cast<int>(registered_.size()); }
    KyrObject* GetRegisteredAt(int index) const;
    // The link id a save writes for the object: registration index + 1, 0
    // for null or an object that is not registered.
    uint32_t GetLinkId(const KyrObject* object) const;

    // ---- Sizes and passes ----
    int32_t GetMemoryUsed();
    int32_t GetDiskUsed();
    int32_t BindHostPass(HostContext* context);
    int32_t PublishHostPass(HostContext* context);
    void CollectHostFilesPass(std::vector<FileHandle*>& files);
    void RegisterAll();
    void ClearRegistration();
    void CreateBuffersPass();
    void DeleteBuffersPass();
    void ChooseBufferKindsPass();
    void FinishPass();

    // ---- Host data (framework chunks) ----
    // Defined by the scene player (scene_player/scene_host_chunks.cpp), which
    // owns the framework's chunk files; the core only passes them through.
    uint32_t SaveHostChunks(ChunkWriter& file);
    uint32_t LoadHostChunks(ChunkReader& file);

    // ---- Reading values (past the end: 0 and a sticky error) ----
    bool HasReadError() const { return read_error_; }
    size_t GetRemaining() const { return read_error_ ? 0 : size_t(size_ - position_); }
    int32_t ReadInt();
    uint32_t ReadUInt();
    float ReadFloat();
    bool ReadBool();
    uint8_t ReadByte();
    std::optional<std::string> ReadString();
    KyrVector3f ReadVector3();
    KyrVector2f ReadVector2();
    KyrQuaternion ReadQuaternion();
    KyrColorRGB ReadColor();
    KyrSphere ReadSphere();
    // An element count: fails the read for a negative count or one whose
    // elements need more bytes than are left.
    int32_t ReadCount(size_t element_size);
    // Marks the record being read as unusable (a count its class cannot
    // hold): reading stops and the load fails, saying why.
    void RejectRecord(std::string why);

    // ---- Writing values (into the buffer of the computed size) ----
    void WriteInt(int32_t value);
    void WriteUInt(uint32_t value);
    void WriteFloat(float value);
    void WriteBool(bool value);
    void WriteByte(uint8_t value);
    void WriteString(const char* text);
    void WriteVector3(const KyrVector3f& v);
    void WriteVector2(const KyrVector2f& v);
    void WriteQuaternion(const KyrQuaternion& q);
    void WriteColor(const KyrColorRGB& c);
    void WriteSphere(const KyrSphere& s);
    // `count` 32-bit words (integers or floats) at once, little-endian.
    void WriteWords(const void* words, size_t count);
    // A reference: the link id of the object (see GetLinkId).
    void WriteLink(const KyrObject* object);

    // While saving with references recorded, the registration indices each
    // record refers to (the tool's --json listing).
    void RecordReferences(bool on) { record_references_ = on; }
    const std::vector<std::vector<int>>& GetRecordedReferences() const { return recorded_references_; }

    static constexpr const char* kTopLevelMarker = "Top Level";

private:
    struct Reference {
        KyrObject* from;
        KyrObject* to;
        KyrRefBase* field;
    };

    void RecordReference(KyrStreamLink& link, KyrObject* to, KyrRefBase& field);
    // Appends the body to `bytes`; on failure they keep what they held.
    bool SaveAfter(std::vector<uint8_t>& bytes);
    bool Fail(uint32_t status, std::string why);
    bool CheckLoadedGraph();
    bool CheckLists();
    void ClearUnheldWeakPointers();
    void EndLoad(bool success);
    bool ReadBytes(void* out, size_t count);
    void WriteBytes(const void* data, size_t count);

    int32_t version_major_ = -1;
    int32_t version_minor_ = -1;
    std::vector<KyrRef<KyrObject>> top_level_;
    std::unordered_set<const KyrObject*> top_level_set_;

    // Loading.
    std::vector<std::unique_ptr<KyrStreamLink>> links_;
    std::map<uint32_t, KyrStreamLink*> link_map_;
    std::vector<Reference> references_;
    struct WeakPointer {
        const KyrObject* to;
        std::function<void()> clear;
    };
    std::vector<WeakPointer> weak_pointers_;
    std::string last_error_;
    uint32_t last_error_status_ = 0;
    std::string record_error_;

    // Registration.
    std::unordered_map<const KyrObject*, uint32_t> registration_map_;
    std::vector<KyrObject*> registered_;

    // The data being read or written.
    const uint8_t* read_buffer_ = nullptr;
    uint8_t* write_buffer_ = nullptr;
    int64_t size_ = 0;
    int64_t position_ = 0;
    bool read_error_ = false;
    bool write_error_ = false;
    bool record_references_ = false;
    const KyrObject* saving_object_ = nullptr;
    std::vector<std::vector<int>> recorded_references_;
};

}  // namespace vistrada
