/*
 * Keeps adjustable parameters grouped in gizmos and finds them again by a pair of owner id and
 * parameter id. One map holds the gizmos by key, a list of keys sorted by name sets the order in
 * which get_gizmo hands them out, and the entries lead from a pair to a gizmo key and a position
 * in that gizmo. A caller gets a key from lookup_gizmo or get_or_create and passes it to
 * add_entry; finish comes after the parameters are in, as it derives each gizmo's visibility from
 * them. Storage is three chunks in fixed order: counter, gizmos, entries.
 */
#include "scene_player/scene_parameter_container.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/effect.h"
#include "player/file_parameter.h"
#include "player/float_parameters.h"
#include "player/int_parameter.h"
#include "player/text_parameter.h"

namespace vistrada {

using namespace chunk_status;

namespace {

constexpr uint32_t kVersion = 1;

// A parameter of a stored type with neutral defaults, ready to load its own
// storage; none for an unknown type.
Parameter* MakeParameter(Gizmo* gizmo, uint32_t type, uint32_t id, const char* name, uint32_t style) {
    switch (type) {
        case kParameterInt: return new IntParameter(gizmo, id, name, style, 0, 0, 0, 1, true);
        case kParameterFloat: return new FloatParameter(gizmo, id, name, style, {0}, {}, {}, 0.01f, true);
        case kParameterVector2: return new Vector2Parameter(gizmo, id, name, style, {0, 0}, {}, {}, 0.1f, true);
        case kParameterVector3: return new Vector3Parameter(gizmo, id, name, style, {0, 0, 0}, {}, {}, 0.1f, true);
        case kParameterColor: return new ColorParameter(gizmo, id, name, style, {0, 0, 0, 1}, {}, {}, 0.0f, true);
        case kParameterText: return new TextParameter(gizmo, id, name, style, name, true);
        case kParameterFile: return new FileParameter(gizmo, id, name, style, SuperClassId{}, ClassId{}, true);
        default: return nullptr;
    }
}

}  // namespace

// ---- SceneParameterGizmo ---------------------------------------------------

DataObject* SceneParameterGizmo::create_child(DataObject* parent) {
    // A parent that is not an Effect becomes null through the cast. Only name and id are handed
    // over here; the container's copy fills in the rest.
    return new SceneParameterGizmo(dynamic_cast<Effect*>(parent), get_name(), get_id());
}

int SceneParameterGizmo::param_changed(uint32_t, int32_t) { return 0; }

uint32_t SceneParameterGizmo::save(ChunkWriter* writer) {
    writer->begin_chunk(kInfoChunk, kVersion);
    writer->write_string(std::string_view(get_name()), kMaxNameLength);
    writer->write_u32(get_flags());
    // The flags go out twice because load reads two values and keeps the second.
    writer->write_u32(get_flags());
    writer->end_chunk();
    writer->begin_chunk(kParametersChunk, kVersion);
    // load reads this count only to get past it; its loop goes by the chunks themselves.
    writer->write_u32(uint32_t(get_parameter_count()));
    uint32_t status = kOk;
    for (int i = 0; i < get_parameter_count() && !is_failure(status); ++i) {
        Parameter* parameter = get_parameter(i);
        // The chunk id carries the parameter's id: parameter 3 is stored under kParameterChunkBase
        // + 3, and load subtracts the base again.
        writer->begin_chunk(kParameterChunkBase + parameter->get_id(), kVersion);
        writer->write_u32(parameter->get_type());
        writer->write_string(std::string_view(parameter->get_name()), kMaxNameLength);
        writer->write_u32(parameter->get_style_code());
        status = parameter->save(writer);
        writer->end_chunk();
    }
    writer->end_chunk();
    return status;
}

uint32_t SceneParameterGizmo::load(ChunkReader* reader) {
    return read_chunks(*reader, [&](uint32_t chunk, uint32_t version) -> uint32_t {
        // A chunk of another version or an unknown id is answered with kOk, so it does not make
        // the load fail.
        if (version != kVersion) return kOk;
        if (chunk == kInfoChunk) {
            std::string name;
            uint32_t flags = 0;
            uint32_t status = reader->read_string(name, kMaxNameLength);
            if (status == kOk) status = reader->read_u32(flags);
            if (status == kOk) status = reader->read_u32(flags);  // the second copy counts
            if (status != kOk) return status;
            set_name(name.c_str());
            set_flags(flags);
            return kOk;
        }
        if (chunk != kParametersChunk) return kOk;
        uint32_t count = 0;
        if (const uint32_t status = reader->read_u32(count); status != kOk) return status;
        return read_chunks(*reader, [&](uint32_t id, uint32_t parameter_version) -> uint32_t {
            if (parameter_version != kVersion || id < kParameterChunkBase) return kOk;
            uint32_t type = 0, style = 0;
            std::string name;
            uint32_t status = reader->read_u32(type);
            if (status == kOk) status = reader->read_string(name, kMaxNameLength);
            if (status == kOk) status = reader->read_u32(style);
            if (status != kOk) return status;
            Parameter* parameter = MakeParameter(this, type, id - kParameterChunkBase, name.c_str(), style);
            if (!parameter) return kOk;  // a kind this player does not know
            status = parameter->load(reader);
            // The parameter is added even when its own load failed, so the new object is not lost;
            // the status is still passed on.
            add_parameter(parameter);
            return status;
        });
    });
}

// ---- SceneParameterContainer -----------------------------------------------

SceneParameterContainer::SceneParameterContainer(Effect* parent) : DataObject(parent), effect_(parent) {}

SceneParameterContainer::~SceneParameterContainer() { clear(); }

DataObject* SceneParameterContainer::create_child(DataObject* parent) {
    return new SceneParameterContainer(dynamic_cast<Effect*>(parent));
}

SceneParameterGizmo* SceneParameterContainer::gizmo_at(int32_t key) const {
    // Uses find because operator[] would insert an empty gizmo for an unknown key.
    const auto found = gizmos_.find(key);
    return found == gizmos_.end() ? nullptr : found->second;
}

void SceneParameterContainer::insert_gizmo(int32_t key, const char* name) {
    // The gizmo's id is the number of gizmos held before it, so the first one gets 0.
    auto* gizmo = new SceneParameterGizmo(effect_, name, uint32_t(gizmos_.size()));
    // For a new key operator[] creates a null slot, so only a gizmo already stored there is
    // released.
    if (SceneParameterGizmo*& slot = gizmos_[key]) release_object(slot);
    gizmos_[key] = gizmo;
    sort_keys();
}

// Rebuilds the order get_gizmo relies on, so it has to run whenever gizmos are added. Names
// compare byte by byte, which puts "Zoom" before "alpha"; a missing or empty name sorts as "?",
// and equal names keep the order of the map.
void SceneParameterContainer::sort_keys() {
    sorted_keys_.clear();
    for (const auto& [key, gizmo] : gizmos_) sorted_keys_.push_back(key);
    auto name_of = [&](int32_t key) {
        const char* name = gizmos_.at(key)->get_name();
        return std::string(name && *name ? name : "?");
    };
    std::stable_sort(sorted_keys_.begin(), sorted_keys_.end(),
                     [&](int32_t a, int32_t b) { return name_of(a) < name_of(b); });
}

// Finds a gizmo by name or makes one under the next free number: the first new name gets
// kFirstKey, the second kFirstKey + 1. Keys below kFirstKey are passed over, so a gizmo that
// get_or_create made under such a key is not matched, even if the name is the same. A null name
// counts as empty.
int32_t SceneParameterContainer::lookup_gizmo(const char* name) {
    const char* wanted = name ? name : "";
    for (const auto& [key, gizmo] : gizmos_)
        if (key >= int32_t(kFirstKey) && std::strcmp(gizmo->get_name(), wanted) == 0) return key;
    const int32_t key = int32_t(kFirstKey) + counter_;
    ++counter_;
    insert_gizmo(key, wanted);
    return key;
}

int32_t SceneParameterContainer::get_or_create(int32_t key, const char* name) {
    // The name matters only on creation; a gizmo already under this key keeps its own.
    if (!gizmo_at(key)) insert_gizmo(key, name ? name : "");
    return key;
}

int32_t SceneParameterContainer::add_entry(uint32_t owner_id, int32_t param_id, int32_t gizmo_key,
                                           Parameter* parameter, bool exposed) {
    SceneParameterGizmo* gizmo = gizmo_at(gizmo_key);
    if (!gizmo || !parameter) return -1;
    // The id is the position the parameter is about to take: in a gizmo that holds two it becomes
    // 2. It replaces the id the parameter came with, because find_entry uses it as an index.
    const int32_t id = gizmo->get_parameter_count();
    parameter->set_id(uint32_t(id));
    parameter->set_gizmo(gizmo);
    if (!exposed) parameter->add_flags(kHiddenFlag);
    gizmo->add_parameter(parameter);
    // A pair already indexed keeps its old target.
    entries_.emplace(std::make_pair(owner_id, param_id), Target{gizmo_key, id});
    // For a repeated pair this is the id of the parameter just added, while find_entry goes on
    // returning the earlier one.
    return id;
}

Parameter* SceneParameterContainer::find_entry(uint32_t owner_id, int32_t param_id) {
    const auto found = entries_.find({owner_id, param_id});
    if (found == entries_.end()) return nullptr;
    SceneParameterGizmo* gizmo = gizmo_at(found->second.gizmo_key);
    // An entry can point past the end, for instance after load skipped a parameter of unknown
    // type, and then yields null.
    if (!gizmo || found->second.parameter_id >= gizmo->get_parameter_count()) return nullptr;
    return gizmo->get_parameter(found->second.parameter_id);
}

// The index is a position in the name order, not a key.
Gizmo* SceneParameterContainer::get_gizmo(int index) const {
    if (index < 0 || index >= int(sorted_keys_.size())) return nullptr;
    return gizmo_at(sorted_keys_[size_t(index)]);
}

void SceneParameterContainer::clear() {
    // With the counter back at zero, lookup_gizmo hands out keys from kFirstKey again.
    counter_ = 0;
    entries_.clear();
    for (auto& [key, gizmo] : gizmos_) release_object(gizmo);
    gizmos_.clear();
    sorted_keys_.clear();
}

void SceneParameterContainer::finish() {
    for (auto& [key, gizmo] : gizmos_) {
        // Starting from true makes a gizmo without parameters hidden too. A single exposed
        // parameter is enough to show the gizmo, and the flag is set or removed each time, so this
        // can run again after changes.
        bool all_hidden = true;
        for (int i = 0; i < gizmo->get_parameter_count(); ++i)
            all_hidden = all_hidden && (gizmo->get_parameter(i)->get_flags() & kHiddenFlag);
        if (all_hidden)
            gizmo->add_flags(kHiddenFlag);
        else
            gizmo->del_flags(kHiddenFlag);
    }
}

void SceneParameterContainer::copy(DataObject* other) {
    auto* from = dynamic_cast<SceneParameterContainer*>(other);
    // Has to come before clear, which would otherwise empty the source when a container is copied
    // onto itself. An object of another type leaves this one unchanged.
    if (!from || from == this) return;
    clear();
    counter_ = from->counter_;
    for (const auto& [key, gizmo] : from->gizmos_) {
        auto* made = static_cast<SceneParameterGizmo*>(gizmo->create_child(effect_));
        made->copy(gizmo);
        // Set after copy, so the gizmo ends up with this container's effect whatever copy carried
        // over.
        made->set_effect(effect_);
        gizmos_[key] = made;
    }
    // The key list and the entries refer to gizmos by key and position, not by pointer, so they
    // hold for the new gizmos as they are.
    sorted_keys_ = from->sorted_keys_;
    entries_ = from->entries_;
}

// ---- Storage ---------------------------------------------------------------

uint32_t SceneParameterContainer::save(ChunkWriter* writer) {
    writer->begin_chunk(kCounterChunk, kVersion);
    // Storing the counter lets lookup_gizmo continue its numbering after a load.
    writer->write_u16(counter_);
    writer->end_chunk();
    writer->begin_chunk(kGizmosChunk, kVersion);
    writer->write_u16(uint16_t(gizmos_.size()));
    uint32_t status = kOk;
    for (const auto& [key, gizmo] : gizmos_) {
        writer->write_i32(key);
        writer->begin_chunk(kGizmoChunk, kVersion);
        // A failure does not stop the loop, so the chunk still holds as many gizmos as the count
        // announces.
        status |= gizmo->save(writer);
        writer->end_chunk();
    }
    writer->end_chunk();
    writer->begin_chunk(kEntriesChunk, kVersion);
    writer->write_u16(uint16_t(entries_.size()));
    // In a fixed order, so that saving twice writes the same bytes.
    std::map<std::pair<uint32_t, int32_t>, Target> ordered(entries_.begin(), entries_.end());
    for (const auto& [pair, target] : ordered) {
        // The unsigned owner id travels as a signed value and is cast back in load: 0xFFFFFFFF is
        // written as -1 and returns unchanged.
        writer->write_i32(int32_t(pair.first));
        writer->write_i32(pair.second);
        writer->write_i32(target.gizmo_key);
        writer->write_i32(target.parameter_id);
    }
    writer->end_chunk();
    return is_failure(status) ? status : kOk;
}

uint32_t SceneParameterContainer::load(ChunkReader* reader) {
    clear();
    // The three chunks come in their order; ids and versions are not checked.
    uint32_t status = reader->open_chunk();
    // No chunk at all means nothing was stored, which counts as success with an empty container.
    if (status != kOk) return status == kEndOfChunk ? kOk : status;
    if ((status = reader->read_u16(counter_)) != kOk) return status;
    if ((status = reader->close_chunk()) != kOk) return status;

    if ((status = reader->open_chunk()) != kOk) return status;
    uint16_t gizmo_count = 0;
    if ((status = reader->read_u16(gizmo_count)) != kOk) return status;
    for (uint16_t i = 0; i < gizmo_count; ++i) {
        int32_t key = 0;
        if ((status = reader->read_i32(key)) != kOk) return status;
        if ((status = reader->open_chunk()) != kOk) return status;
        auto* gizmo = new SceneParameterGizmo(effect_, "", uint32_t(gizmos_.size()));
        status = gizmo->load(reader);
        // The gizmo goes into the map before its status is checked, so clear can release it even
        // after a failed load. If a key occurs twice, the later gizmo replaces the earlier one.
        if (SceneParameterGizmo*& slot = gizmos_[key]) release_object(slot);
        gizmos_[key] = gizmo;
        // Only real failures end the load here; another status than kOk is let through.
        if (is_failure(status)) return status;
        if ((status = reader->close_chunk()) != kOk) return status;
    }
    if ((status = reader->close_chunk()) != kOk) return status;

    if ((status = reader->open_chunk()) != kOk) return status;
    uint16_t entry_count = 0;
    if ((status = reader->read_u16(entry_count)) != kOk) return status;
    for (uint16_t i = 0; i < entry_count; ++i) {
        int32_t values[4] = {};
        for (int32_t& value : values)
            if ((status = reader->read_i32(value)) != kOk) return status;
        entries_.emplace(std::make_pair(uint32_t(values[0]), values[1]), Target{values[2], values[3]});
    }
    if ((status = reader->close_chunk()) != kOk) return status;
    // Reached only by a complete load. After an early return the key list is still empty from
    // clear, so get_gizmo returns null even for gizmos already read.
    sort_keys();
    return kOk;
}

}  // namespace vistrada
