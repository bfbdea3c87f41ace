/*
 * Reads and writes a scene as a run of records, each a class key followed by the fields of one
 * object, with references between objects stored as numeric link ids. Loading creates the objects
 * record by record, resolves the ids in a second pass once they all exist, checks the resulting
 * graph, then drops the bookkeeping. Saving runs the other way: registration numbers the objects,
 * their declared sizes fix the buffer, and each object writes itself into it. Reads and writes
 * share one position and size, and an error in either direction sticks, so a caller can run many
 * reads or writes and check once.
 */
#include "scene/core/kyr_stream.h"

#include <algorithm>
#include <cstdio>
#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_set>

#include "base/little_endian.h"
#include "base/string_format.h"
#include "base/whole_file.h"
#include "scene/animation/kyr_controller.h"
#include "scene/effects/kyr_effect_state.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/geometry/kyr_geometry.h"
#include "scene/geometry/kyr_smart_data_container.h"
#include "scene/core/kyr_spatial.h"
#include "scene/core/kyr_string_tree.h"

// Sections: top-level list | loading | graph checks | saving | text form |
// loading services | registration | sizes and passes | values

namespace vistrada {

// The prefix is replaced first, so the two container renames need only the new spelling:
// "LmnSmartVector3DataContainer" becomes "KyrSmartVector3DataContainer" and then
// "KyrSmartVector3fDataContainer". Other keys pass through unchanged.
std::string RewriteClassKey(std::string key) {
    if (key.size() >= 3 && key.compare(0, 3, "Lmn") == 0) key.replace(0, 3, "Kyr");
    if (key == "KyrSmartVector3DataContainer") return "KyrSmartVector3fDataContainer";
    if (key == "KyrSmartVector2DataContainer") return "KyrSmartVector2fDataContainer";
    return key;
}

namespace {

// Twenty characters and the closing zero make the 21 bytes of a file header: 16 of fixed text,
// four of version, one zero. LoadFile checks the three parts separately.
constexpr char kHeader[] = "Lumen3D Version 1.06";

// A class key as people read it: printable, and not too long.
std::string Printable(const std::string& text) {
    std::string out;
    // A byte above 126 fails this test whether char is signed (negative) or unsigned (too large),
    // so it turns into a question mark on either kind of platform.
    for (const char c : text.substr(0, 64)) out += (c >= 32 && c < 127) ? c : '?';
    if (text.size() > 64) out += "...";
    return out;
}

}  // namespace

KyrStream::KyrStream() = default;

// Between loads there are no links, so this only clears the bookkeeping; the top-level references
// go with the members.
KyrStream::~KyrStream() { EndLoad(false); }

// ---- Top-level list --------------------------------------------------------

bool KyrStream::Insert(KyrObject* object) {
    // The list keeps the order and the references, the set answers membership. Both must change
    // together, here and in the two removal methods, or IsTopLevel gives wrong answers while
    // saving.
    if (!object || IsTopLevel(object)) return false;
    top_level_.emplace_back(object);
    top_level_set_.insert(object);
    return true;
}

bool KyrStream::Remove(KyrObject* object) {
    auto it = std::find_if(top_level_.begin(), top_level_.end(), [&](const auto& ref) { return ref.Get() == object; });
    if (it == top_level_.end()) return false;
    top_level_set_.erase(object);
    // This drops the list's reference, which may have been the last one, so a caller that goes on
    // using the object needs a reference of its own.
    top_level_.erase(it);
    return true;
}

void KyrStream::RemoveAll() {
    top_level_set_.clear();
    top_level_.clear();
}

KyrObject* KyrStream::GetObjectAt(int index) const {
    return index >= 0 && index < GetObjectCount() ? top_level_[static_cast<size_t>(index)].Get() : nullptr;
}

bool KyrStream::IsTopLevel(const KyrObject* object) const { return top_level_set_.count(object) != 0; }

// ---- Loading ---------------------------------------------------------------

bool KyrStream::Fail(uint32_t status, std::string why) {
    // The first failure wins, since later ones tend to follow from it. The return value is always
    // false so that callers can report and leave in one statement.
    if (last_error_.empty()) {
        last_error_ = std::move(why);
        last_error_status_ = status;
    }
    return false;
}

bool KyrStream::LoadFile(const char* path) {
    last_error_.clear();
    last_error_status_ = 0;
    std::ifstream file(path ? path : "", std::ios::binary);
    if (!path || !file) return Fail(3, string_printf("cannot open '%s'", path ? path : "(null)"));
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return Fail(3, string_printf("cannot read '%s'", path));
    if (data.size() < size_t{kHeaderSize})
        return Fail(6, string_printf("'%s' is shorter than the 21-byte scene file header", path));
    // LoadBuffer takes its range as 32-bit signed values, so a larger file could not be described
    // to it.
    if (data.size() > size_t{INT32_MAX}) return Fail(6, string_printf("'%s' is too large for a scene file", path));
    // Only the 16 bytes before the version are compared, so files of other versions get past this
    // point and are judged by the number below.
    if (std::memcmp(data.data(), kHeader, 16) != 0 || data[20] != 0)
        return Fail(6, string_printf("'%s' does not start with a \"Lumen3D Version\" header", path));
    // One byte more than is copied, so the text stays zero-terminated for sscanf. "1.06" gives
    // major 1 and minor 6.
    char version[5] = {};
    std::memcpy(version, data.data() + 16, 4);
    int major = -1;
    int minor = -1;
    if (std::sscanf(version, "%1d.%2d", &major, &minor) != 2 || major < 1 || major > 9 || minor < 0 || minor > 99)
        return Fail(6, string_printf("'%s' has an unknown scene version \"%s\"", path, Printable(version).c_str()));
    // Set before LoadBuffer, which keeps these values because the start is not 0. Until this call
    // a failure leaves the present scene alone; LoadBuffer empties the top-level list before it
    // does anything else.
    version_major_ = major;
    version_minor_ = minor;
    return LoadBuffer(kHeaderSize, static_cast<int32_t>(data.size()), data.data());
}

bool KyrStream::LoadBuffer(int32_t start, int32_t size, const uint8_t* buffer) {
    RemoveAll();
    EndLoad(false);
    last_error_.clear();
    last_error_status_ = 0;
    // A start of 0 means a body without a file header, as SaveBuffer produces, so the version the
    // saving code writes is assumed.
    if (start == 0) {
        version_major_ = 1;
        version_minor_ = 6;
    }
    // An empty range is valid, even with a null buffer: the loop below does not run and the load
    // succeeds with no objects.
    if (size < 0 || start < 0 || start > size || (!buffer && size > 0))
        return Fail(5, "the scene data range is not valid");

    read_buffer_ = buffer;
    size_ = size;
    position_ = start;
    read_error_ = false;
    record_error_.clear();
    KyrFactoryRegistry& factory = KyrFactoryRegistry::Instance();
    bool ok = true;
    while (ok && position_ < size_) {
        const int64_t record_start = position_;
        const auto where = [&] {
            return string_printf("record %zu at byte %lld", links_.size() + 1, static_cast<long long>(record_start));
        };
        std::optional<std::string> key = ReadString();
        bool top_level = false;
        // The marker is a string of its own ahead of the class key, so a marked record needs a
        // second read to get at the key.
        if (key && *key == kTopLevelMarker) {
            top_level = true;
            key = ReadString();
        }
        // ReadString gives no value both for cut-off data and for a length below 1. Only the first
        // sets the error flag, so it has to be tested before the empty key.
        if (read_error_) {
            ok = Fail(5, where() + ": the data ends inside the class key");
            break;
        }
        if (!key) {
            ok = Fail(5, where() + ": the class key is empty");
            break;
        }
        const std::string class_key = RewriteClassKey(*key);
        if (!factory.Contains(class_key)) {
            ok = Fail(5, where() + ": unknown class key \"" + Printable(class_key) + "\"");
            break;
        }
        // A key can be known and still have no create function; that is how an abstract class is
        // told from an unknown one.
        const KyrFactoryRegistry::CreateFunction create = factory.Find(class_key);
        if (!create) {
            ok = Fail(5, where() + ": \"" + Printable(class_key) + "\" is an abstract class");
            break;
        }
        // The create function reads the record's fields from this stream and moves the position to
        // the next record. It reports bad data through the error flag, so a non-null result alone
        // does not mean success.
        KyrObject* object = create(*this);
        if (read_error_ || !object) {
            const std::string why = record_error_.empty() ? "the data ends inside the record" : record_error_;
            ok = Fail(5, where() + " (" + Printable(class_key) + "): " + why);
            break;
        }
        if (top_level) Insert(object);
    }
    // The buffer belongs to the caller. With the pointer cleared, a read attempted from the link
    // pass on fails in ReadBytes instead of touching it.
    read_buffer_ = nullptr;

    if (ok) {
        // Linking waits until every record is read, because a record may refer to one that comes
        // later in the data.
        for (auto& [id, link] : link_map_) link->GetObject()->Link(*this, *link);
        ok = CheckLoadedGraph() && CheckLists();
        // This needs the recorded references and weak pointers, so it has to come before EndLoad,
        // which forgets both.
        if (ok) ClearUnheldWeakPointers();
    }
    EndLoad(ok);
    return ok;
}

void KyrStream::EndLoad(bool success) {
    if (!success) {
        // Undo every reference the link pass made, so that nothing loaded
        // keeps anything else alive, then let the objects go.
        for (const Reference& reference : references_) reference.field->Reset();
        // Without links no load is under way, and the top-level list may be a scene the caller
        // built, so it stays.
        if (!links_.empty()) RemoveAll();
    }
    // After a successful load this forgets only the notes about the references; the fields
    // themselves keep what they hold.
    references_.clear();
    weak_pointers_.clear();
    link_map_.clear();
    registration_map_.clear();
    registered_.clear();
    // The links go last: the link map points into them, and on failure the fields reset above lie
    // inside the loaded objects.
    links_.clear();
}

// ---- Graph checks ----------------------------------------------------------

bool KyrStream::CheckLoadedGraph() {
    const size_t count = links_.size();
    std::unordered_map<const KyrObject*, uint32_t> index;
    index.reserve(count);
    for (size_t i = 0; i < count; ++i) index.emplace(links_[i]->GetObject(), static_cast<uint32_t>(i));
    // Counted references from each loaded object, as the link pass made them.
    std::vector<uint32_t> first(count + 1, 0);
    // Builds one flat table of targets: object i owns the slots from first[i] up to first[i + 1].
    // With references 0→1, 0→2 and 1→2 among three objects, the counts are 0, 2, 1, 0, the running
    // sums 0, 2, 3, 3, and the targets 1, 2, 2.
    for (const Reference& r : references_) ++first[index.at(r.from) + 1];
    for (size_t i = 0; i < count; ++i) first[i + 1] += first[i];
    std::vector<uint32_t> targets(references_.size());
    // A moving copy of the slot starts, so that filling the table leaves the original starts
    // intact for the walk.
    std::vector<uint32_t> fill(first.begin(), first.end() - 1);
    for (const Reference& r : references_) targets[fill[index.at(r.from)]++] = index.at(r.to);

    // Depth-first over the references without recursion: the height of each
    // object and the number of objects a recursive walk from it visits.
    enum : uint8_t { kNew, kOpen, kDone };
    // An object is new until first reached, open while it is on the stack, and done once its
    // figures are final. Reaching an open object means the path has come back to itself.
    std::vector<uint8_t> state(count, kNew);
    std::vector<uint32_t> height(count, 0);
    std::vector<uint64_t> expanded(count, 0);
    std::vector<std::pair<uint32_t, uint32_t>> stack;  // object, next reference
    const auto describe = [&](uint32_t i) {
        const KyrObject* object = links_[i]->GetObject();
        return string_printf("record %u (%s)", i + 1, object->GetType().GetName());
    };
    for (uint32_t root = 0; root < count; ++root) {
        if (state[root] != kNew) continue;
        state[root] = kOpen;
        stack.emplace_back(root, first[root]);
        while (!stack.empty()) {
            // These names refer into the stack's top entry, and the push below can move the
            // stack's storage. So the counter advances before the push, and neither name is used
            // between the push and the next turn.
            auto& [v, next] = stack.back();
            if (next < first[v + 1]) {
                const uint32_t w = targets[next++];
                if (state[w] == kOpen) return Fail(5, describe(w) + " is its own descendant (a reference cycle)");
                if (state[w] == kNew) {
                    state[w] = kOpen;
                    stack.emplace_back(w, first[w]);
                }
                continue;
            }
            // All targets are done by now, so their figures are final. An object without
            // references gets height 1 and count 1. If A refers to B and C, and both refer to D,
            // then D counts 1, B and C 2 each, and A 5, though only four objects exist.
            uint32_t h = 0;
            uint64_t e = 1;
            for (uint32_t k = first[v]; k < first[v + 1]; ++k) {
                h = std::max(h, height[targets[k]]);
                // Sharing can double the count at every level, so the sum is capped at one above
                // the limit: it cannot overflow and still fails the test below.
                e = std::min(e + expanded[targets[k]], kMaxExpandedObjects + 1);
            }
            height[v] = h + 1;
            expanded[v] = e;
            if (height[v] > uint32_t{kMaxLinkDepth})
                return Fail(5, describe(v) + string_printf(": references nest deeper than %d levels", kMaxLinkDepth));
            if (e > kMaxExpandedObjects)
                return Fail(5, describe(v) + string_printf(": shared references expand to more than %llu objects",
                                                           static_cast<unsigned long long>(kMaxExpandedObjects)));
            state[v] = kDone;
            stack.pop_back();
        }
    }
    return true;
}

// What stays alive once the load lets go: the top-level objects and what
// they reach through counted references.
void KyrStream::ClearUnheldWeakPointers() {
    if (weak_pointers_.empty()) return;
    // Indexes the references by holder, so the walk below can follow them outward from the
    // top-level objects.
    std::unordered_multimap<const KyrObject*, const KyrObject*> held_by;
    for (const Reference& r : references_) held_by.emplace(r.from, r.to);
    std::unordered_set<const KyrObject*> alive;
    std::vector<const KyrObject*> pending;
    for (const auto& object : top_level_)
        if (alive.insert(object.Get()).second) pending.push_back(object.Get());
    while (!pending.empty()) {
        const KyrObject* from = pending.back();
        pending.pop_back();
        const auto [begin, end] = held_by.equal_range(from);
        for (auto it = begin; it != end; ++it)
            if (alive.insert(it->second).second) pending.push_back(it->second);
    }
    // A weak pointer does not keep its target alive, so one to an object outside the reached set
    // would be left dangling when the links are dropped.
    for (const WeakPointer& pointer : weak_pointers_)
        if (!alive.count(pointer.to)) pointer.clear();
}

// Controllers and effect states sit in one list each, and point back at the
// object whose list holds them; those that no list holds point nowhere.
bool KyrStream::CheckLists() {
    std::unordered_set<const KyrObject*> listed;
    for (const auto& link : links_) {
        KyrObject* owner = link->GetObject();
        for (KyrController* c = owner->controllers_.Get(); c; c = c->next_.Get()) {
            // The set is shared by all owners, so this catches an entry held by two lists and also
            // a list that loops back on itself, which would otherwise never end.
            if (!listed.insert(c).second)
                return Fail(5, string_printf("a %s is attached to more than one object", c->GetType().GetName()));
            // The back pointer is taken from the list that was walked, replacing whatever the
            // record or the link pass put there.
            c->object_ = owner;
        }
        if (KyrSpatial* spatial = KyrCast<KyrSpatial>(owner)) {
            for (KyrEffectState* e = spatial->GetEffects(); e; e = e->GetNext()) {
                if (!listed.insert(e).second)
                    return Fail(5, string_printf("a %s is attached to more than one spatial", e->GetType().GetName()));
                e->target_ = spatial;
            }
        }
    }
    // A second loop, because an entry's owner may come later in the records; only after the first
    // loop is the set complete.
    for (const auto& link : links_) {
        KyrObject* object = link->GetObject();
        if (listed.count(object)) continue;
        if (KyrController* c = KyrCast<KyrController>(object)) c->object_ = nullptr;
        if (KyrEffectState* e = KyrCast<KyrEffectState>(object)) e->target_ = nullptr;
    }
    return true;
}

// ---- Saving ----------------------------------------------------------------

bool KyrStream::SaveBuffer(std::vector<uint8_t>& body) {
    // The result has no file header and is what LoadBuffer reads with a start of 0.
    body.clear();
    return SaveAfter(body);
}

bool KyrStream::SaveAfter(std::vector<uint8_t>& bytes) {
    // Every object needs its number before the first one is written, since a link may point to an
    // object that is saved later.
    RegisterAll();
    // The 13 bytes per top-level object cover the marker string written ahead of its record, which
    // the objects' own sizes leave out.
    int64_t total = 13 * int64_t{GetObjectCount()};
    for (const KyrObject* object : registered_) total += object->DiskUsed();
    if (total > INT32_MAX || total < 0) {
        ClearRegistration();
        return false;
    }
    // The body goes straight after what the bytes hold already (a file's
    // header): no second copy of a large scene.
    const size_t start = bytes.size();
    // The caller's vector is empty from here until the buffer is moved back at the end, on success
    // and failure alike.
    std::vector<uint8_t> buffer = std::move(bytes);
    buffer.resize(start + static_cast<size_t>(total));
    // Taken after the resize, which may have moved the storage. Positions count from the start of
    // the body, not of the vector.
    write_buffer_ = buffer.data() + start;
    size_ = total;
    position_ = 0;
    write_error_ = false;
    recorded_references_.clear();
    for (KyrObject* object : registered_) {
        saving_object_ = object;
        // Opens this object's list before it saves, because WriteLink adds to the last list. The
        // lists therefore follow registration order.
        if (record_references_) recorded_references_.emplace_back();
        if (IsTopLevel(object)) WriteString(kTopLevelMarker);
        object->Save(*this);
    }
    // The size must match to the byte: one byte too many sets the write error, one too few leaves
    // the position short. So a change to an object's Save needs the same change in its DiskUsed.
    const bool ok = !write_error_ && position_ == size_;
    saving_object_ = nullptr;
    write_buffer_ = nullptr;
    ClearRegistration();
    // On failure the bytes shrink back to what the caller passed in.
    buffer.resize(ok ? buffer.size() : start);
    bytes = std::move(buffer);
    return ok;
}

bool KyrStream::SaveBytes(std::vector<uint8_t>& bytes) {
    // Replaces any earlier content; the copy includes the header's closing zero.
    bytes.assign(kHeader, kHeader + kHeaderSize);
    return SaveAfter(bytes);
}

bool KyrStream::SaveFile(const char* path) {
    std::vector<uint8_t> bytes;
    if (!path || !SaveBytes(bytes)) return false;
    // All or nothing: a failed save leaves no partial file.
    std::string error;
    return write_whole_file(path, bytes, error) == WriteFailure::kNone;
}

// ---- Text form -------------------------------------------------------------

std::string KyrStream::SaveText(const std::string& header, int indent, bool expand) {
    KyrStringTree tree(header);
    // The trees are built the same way in both cases; the expand flag only selects how they are
    // written.
    for (const auto& object : top_level_) tree.AppendChild(object->BuildStringTree(false));
    std::string text;
    if (expand)
        tree.WriteExpanded(text, indent);
    else
        tree.Write(text, indent);
    return text;
}

bool KyrStream::SaveText(const char* path, int indent) {
    std::FILE* file = path ? std::fopen(path, "w") : nullptr;
    if (!file) return false;
    const std::string text = SaveText(path, indent, false);
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The close comes first in the expression so that the file is closed even after a short write,
    // and a failure while flushing counts too.
    return std::fclose(file) == 0 && ok;
}

// ---- Loading services ------------------------------------------------------

KyrStreamLink& KyrStream::CreateLink(KyrObject* object) {
    // Each link is allocated on its own, so its address stays valid while the vector grows; the
    // link map and the loading code hold on to it.
    links_.push_back(std::make_unique<KyrStreamLink>());
    links_.back()->object_ = object;
    return *links_.back();
}

// The first record to enter an id keeps it; emplace leaves an existing entry alone.
void KyrStream::EnterLink(uint32_t link_id, KyrStreamLink& link) { link_map_.emplace(link_id, &link); }

void KyrStream::QueueLinkId(KyrStreamLink& link, uint32_t link_id) { link.ids_.push_back(link_id); }

// Ids come back in the order they were queued, so an object must fetch them in the link pass in
// the order it read them. When they run out the result is 0, which looks up as no object.
uint32_t KyrStream::GetNextLinkId(KyrStreamLink& link) {
    return link.cursor_ < link.ids_.size() ? link.ids_[link.cursor_++] : 0;
}

KyrObject* KyrStream::GetObjectFromLinkId(uint32_t link_id) const {
    if (link_id == 0) return nullptr;
    const auto it = link_map_.find(link_id);
    return it == link_map_.end() ? nullptr : it->second->GetObject();
}

void KyrStream::RecordReference(KyrStreamLink& link, KyrObject* to, KyrRefBase& field) {
    // Both ends must be objects of this load, as CheckLoadedGraph looks them up with at(), which
    // throws otherwise. The field's address is kept until EndLoad, so the field must not move
    // before then.
    references_.push_back({link.GetObject(), to, &field});
}

// ---- Registration ----------------------------------------------------------

bool KyrStream::InsertRegistered(KyrObject* object) {
    if (!object) return false;
    // The index is the size before the push, so map and vector agree. A false result for an object
    // already present is what keeps a shared object from being written twice.
    if (!registration_map_.emplace(object, static_cast<uint32_t>(registered_.size())).second) return false;
    registered_.push_back(object);
    return true;
}

bool KyrStream::IsRegistered(const KyrObject* object) const { return registration_map_.count(object) != 0; }

KyrObject* KyrStream::GetRegisteredAt(int index) const {
    return index >= 0 && index < GetRegisteredCount() ? registered_[static_cast<size_t>(index)] : nullptr;
}

uint32_t KyrStream::GetLinkId(const KyrObject* object) const {
    if (!object) return 0;
    const auto it = registration_map_.find(object);
    // Ids are the index plus one, because 0 stands for no object: the first registered object is
    // 1. An unregistered object also gives 0 and so is saved as a null link.
    return it == registration_map_.end() ? 0 : it->second + 1;
}

// ---- Sizes and passes ------------------------------------------------------

void KyrStream::RegisterAll() {
    // Adds to whatever is registered already, so each pass that calls this clears the registration
    // when it is done.
    for (const auto& object : top_level_) object->Register(*this);
}

void KyrStream::ClearRegistration() {
    registration_map_.clear();
    registered_.clear();
}

int32_t KyrStream::GetMemoryUsed() {
    RegisterAll();
    int64_t total = 0;
    for (const KyrObject* object : registered_) total += object->MemoryUsed();
    ClearRegistration();
    // Summed in 64 bits and held at the largest 32-bit value rather than wrapping to a negative
    // size.
    return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

int32_t KyrStream::GetDiskUsed() {
    RegisterAll();
    int64_t total = 0;
    // Counts the records only; a saved file is larger by its header and the top-level markers.
    for (const KyrObject* object : registered_) total += object->DiskUsed();
    ClearRegistration();
    return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

int32_t KyrStream::BindHostPass(HostContext* context) {
    RegisterAll();
    int32_t status = 0;
    // The size is read again on each turn, so objects registered during the pass are visited as
    // well. The results are or-ed together: 0 means that every object returned 0, while another
    // value does not tell which object it came from.
    for (size_t i = 0; i < registered_.size(); ++i) status |= registered_[i]->BindHost(context);
    ClearRegistration();
    return status;
}

int32_t KyrStream::PublishHostPass(HostContext* context) {
    RegisterAll();
    int32_t status = 0;
    for (size_t i = 0; i < registered_.size(); ++i) status |= registered_[i]->PublishHost(context);
    ClearRegistration();
    return status;
}

void KyrStream::CollectHostFilesPass(std::vector<FileHandle*>& files) {
    RegisterAll();
    for (size_t i = 0; i < registered_.size(); ++i) registered_[i]->CollectHostFiles(files);
    ClearRegistration();
}

void KyrStream::CreateBuffersPass() {
    // Unlike the passes above, this one and the three after it neither register nor clear. They
    // act on what is registered at the time and do nothing when the list is empty.
    for (KyrObject* object : registered_)
        if (KyrSmartDataContainer* container = KyrCast<KyrSmartDataContainer>(object)) container->CreateBuffer();
}

void KyrStream::DeleteBuffersPass() {
    for (KyrObject* object : registered_)
        if (KyrSmartDataContainer* container = KyrCast<KyrSmartDataContainer>(object)) container->DeleteBuffer();
}

void KyrStream::ChooseBufferKindsPass() {
    for (KyrObject* object : registered_)
        if (KyrGeometry* geometry = KyrCast<KyrGeometry>(object)) geometry->ChooseBufferKinds();
}

void KyrStream::FinishPass() {
    // Buffer kinds are settled for all geometry before any object finishes its load.
    ChooseBufferKindsPass();
    for (KyrObject* object : registered_) object->FinishLoad();
}

// ---- Values ----------------------------------------------------------------

bool KyrStream::ReadBytes(void* out, size_t count) {
    // Comparing with the bytes left avoids adding the count to the position, which could overflow.
    // A failed read gives zeros and does not advance, so callers that ignore the result still get
    // defined values.
    if (read_error_ || !read_buffer_ || count > size_t(size_ - position_)) {
        read_error_ = true;
        std::memset(out, 0, count);
        return false;
    }
    std::memcpy(out, read_buffer_ + position_, count);
    position_ += static_cast<int64_t>(count);
    return true;
}

uint32_t KyrStream::ReadUInt() {
    uint8_t b[4];
    ReadBytes(b, 4);
    return read_little_endian<uint32_t>(b);
}

int32_t KyrStream::ReadInt() { return static_cast<int32_t>(ReadUInt()); }

float KyrStream::ReadFloat() {
    const uint32_t bits = ReadUInt();
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

uint8_t KyrStream::ReadByte() {
    uint8_t value;
    ReadBytes(&value, 1);
    return value;
}

bool KyrStream::ReadBool() { return ReadByte() != 0; }

std::optional<std::string> KyrStream::ReadString() {
    const int32_t length = ReadInt();
    if (read_error_ || length < 1) return std::nullopt;
    // Checked before the string is made, so a damaged length cannot cause a huge allocation.
    if (size_t(length) > GetRemaining()) {
        read_error_ = true;
        return std::nullopt;
    }
    std::string text(reinterpret_cast<const char*>(read_buffer_ + position_), size_t(length));
    position_ += length;
    return text;
}

KyrVector3f KyrStream::ReadVector3() {
    KyrVector3f v;
    v.x = ReadFloat();
    v.y = ReadFloat();
    v.z = ReadFloat();
    return v;
}

KyrVector2f KyrStream::ReadVector2() {
    KyrVector2f v;
    v.x = ReadFloat();
    v.y = ReadFloat();
    return v;
}

KyrQuaternion KyrStream::ReadQuaternion() {
    KyrQuaternion q;
    // The scalar part comes first in the data; WriteQuaternion keeps the same order.
    q.w = ReadFloat();
    q.x = ReadFloat();
    q.y = ReadFloat();
    q.z = ReadFloat();
    return q;
}

KyrColorRGB KyrStream::ReadColor() {
    KyrColorRGB c;
    c.r = ReadFloat();
    c.g = ReadFloat();
    c.b = ReadFloat();
    return c;
}

KyrSphere KyrStream::ReadSphere() {
    KyrSphere s;
    s.center = ReadVector3();
    s.radius = ReadFloat();
    return s;
}

int32_t KyrStream::ReadCount(size_t element_size) {
    const int32_t count = ReadInt();
    if (read_error_) return 0;
    // Dividing avoids the overflow a product could have: with 10 bytes left and 4-byte elements, 2
    // pass and 3 fail. An element size of 0 skips the test against the remaining data, leaving the
    // caller to bound the count.
    if (count < 0 || (element_size && size_t(count) > GetRemaining() / element_size)) {
        read_error_ = true;
        return 0;
    }
    return count;
}

void KyrStream::RejectRecord(std::string why) {
    // After a failed read the values are zeros, so a complaint about them would mislead; the
    // reason is kept only if the data was intact until now. Setting the flag then makes later
    // reads fail and LoadBuffer stop.
    if (!read_error_ && record_error_.empty()) record_error_ = std::move(why);
    read_error_ = true;
}

void KyrStream::WriteBytes(const void* data, size_t count) {
    if (write_error_ || !write_buffer_ || count > size_t(size_ - position_)) {
        write_error_ = true;
        return;
    }
    std::memcpy(write_buffer_ + position_, data, count);
    position_ += static_cast<int64_t>(count);
}

void KyrStream::WriteUInt(uint32_t value) {
    uint8_t b[4];
    write_little_endian(b, value);
    WriteBytes(b, 4);
}

void KyrStream::WriteInt(int32_t value) { WriteUInt(static_cast<uint32_t>(value)); }

void KyrStream::WriteWords(const void* words, size_t count) {
    // The file holds little-endian words, so a little-endian host can copy the whole array at
    // once; others convert word by word.
    if constexpr (std::endian::native == std::endian::little) {
        // Keeps the byte count below from wrapping to a small number that would pass the range
        // check.
        if (count > SIZE_MAX / 4) {
            write_error_ = true;
            return;
        }
        WriteBytes(words, count * 4);
    } else {
        const auto* bytes = static_cast<const uint8_t*>(words);
        for (size_t i = 0; i < count; ++i) {
            uint32_t word;
            std::memcpy(&word, bytes + i * 4, 4);
            WriteUInt(word);
        }
    }
}

void KyrStream::WriteFloat(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    WriteUInt(bits);
}

void KyrStream::WriteByte(uint8_t value) { WriteBytes(&value, 1); }

void KyrStream::WriteBool(bool value) { WriteByte(value ? 1 : 0); }

void KyrStream::WriteString(const char* text) {
    const size_t length = text ? std::strlen(text) : 0;
    // Null and empty text both become a length of 0, which ReadString returns as no value, so the
    // two cannot be told apart after loading.
    WriteUInt(static_cast<uint32_t>(length));
    if (length) WriteBytes(text, length);
}

void KyrStream::WriteVector3(const KyrVector3f& v) {
    WriteFloat(v.x);
    WriteFloat(v.y);
    WriteFloat(v.z);
}

void KyrStream::WriteVector2(const KyrVector2f& v) {
    WriteFloat(v.x);
    WriteFloat(v.y);
}

void KyrStream::WriteQuaternion(const KyrQuaternion& q) {
    WriteFloat(q.w);
    WriteFloat(q.x);
    WriteFloat(q.y);
    WriteFloat(q.z);
}

void KyrStream::WriteColor(const KyrColorRGB& c) {
    WriteFloat(c.r);
    WriteFloat(c.g);
    WriteFloat(c.b);
}

void KyrStream::WriteSphere(const KyrSphere& s) {
    WriteVector3(s.center);
    WriteFloat(s.radius);
}

void KyrStream::WriteLink(const KyrObject* object) {
    const uint32_t id = GetLinkId(object);
    WriteUInt(id);
    // Notes the target's zero-based index in registration order. Null links are left out, and so
    // is the object's own id, which is not a reference to another object.
    if (record_references_ && id && object != saving_object_ && !recorded_references_.empty())
        recorded_references_.back().push_back(static_cast<int>(id - 1));
}

}  // namespace vistrada
