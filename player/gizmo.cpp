/*
 * Keeps a named, flagged list of parameters for an effect, owns them and passes their change
 * notices on. Parameters are looked up by id, which also forms their chunk number, so saved data
 * finds its parameter whatever the order in the list. Each parameter points back to its gizmo and
 * the gizmo to its effect; the functions that add, copy or move them keep these links up to date.
 */
#include "player/gizmo.h"

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/effect.h"
#include "player/parameter.h"

namespace vistrada {

using namespace chunk_status;

Gizmo::Gizmo(Effect* effect, const char* name, uint32_t id, uint32_t flag_argument)
    : DataObject(effect), name_(name ? name : ""), id_(id), flag_argument_(flag_argument), effect_(effect) {}

Gizmo::~Gizmo() { clear(); }

// Releases the parameters, which the gizmo owns from add_parameter() on; pointers obtained earlier
// from get_parameter() must not be used afterwards.
void Gizmo::clear() {
    for (Parameter* parameter : parameters_) release_object(parameter);
    parameters_.clear();
}

// The child starts without parameters, so a later copy() into it duplicates the whole list.
DataObject* Gizmo::create_child(DataObject* parent) {
    return new Gizmo(dynamic_cast<Effect*>(parent), name_.c_str(), id_, flag_argument_);
}

// Copies the values of parameters the two gizmos share by id and type; the
// set of parameters is the class's own.
void Gizmo::copy(DataObject* other) {
    auto* from = dynamic_cast<Gizmo*>(other);
    if (!from || from == this) return;
    name_ = from->name_;
    flags_ = from->flags_;
    if (parameters_.empty()) {
        for (Parameter* parameter : from->parameters_) {
            auto* made = static_cast<Parameter*>(parameter->duplicate());
            // The duplicate has to point to this gizmo, or its changes would not be reported here.
            made->set_gizmo(this);
            parameters_.push_back(made);
        }
        return;
    }
    for (Parameter* parameter : parameters_) {
        Parameter* source = from->find_parameter(parameter->get_id());
        // Parameters without a partner of the same id and type keep their values, and extra ones
        // in the source are ignored.
        if (source && source->get_type() == parameter->get_type()) parameter->copy(source);
    }
}

void Gizmo::save_info(ChunkWriter* writer, uint32_t version) {
    writer->begin_chunk(kInfoChunk, version);
    writer->write_string(name_, kMaxNameLength);
    writer->write_u32(flags_);
    writer->end_chunk();
}

uint32_t Gizmo::load_info(ChunkReader* reader) {
    const uint32_t status = reader->read_string(name_, kMaxNameLength);
    return status == kOk ? reader->read_u32(flags_) : status;
}

uint32_t Gizmo::save(ChunkWriter* writer) {
    save_info(writer, 1);
    for (Parameter* parameter : parameters_) {
        writer->begin_chunk(kParameterChunkBase + parameter->get_id(), 1);
        // The type comes before the parameter's own chunks so that load() can check it first.
        writer->write_u32(parameter->get_type());
        if (const uint32_t status = parameter->save(writer); is_failure(status)) return status;
        writer->end_chunk();
    }
    return kOk;
}

uint32_t Gizmo::load(ChunkReader* reader) {
    return read_chunks(*reader, [&](uint32_t id, uint32_t version) -> uint32_t {
        if (version != 1) return kOk;
        if (id == kInfoChunk) return load_info(reader);
        // Undoes the sum made in save(): base + 3 leads to the parameter with id 3. An id the
        // gizmo doesn't have is skipped with kOk.
        Parameter* parameter = id >= kParameterChunkBase ? find_parameter(id - kParameterChunkBase) : nullptr;
        if (!parameter) return kOk;
        uint32_t type = 0;
        const uint32_t status = reader->read_u32(type);
        // A type mismatch alone returns kOk, so the parameter keeps its present value and loading
        // isn't reported as failed.
        if (status != kOk || type != parameter->get_type()) return status;
        return parameter->load(reader);
    });
}

const char* Gizmo::get_name() { return name_.c_str(); }
void Gizmo::set_name(const char* name) { name_ = name ? name : ""; }
int Gizmo::get_parameter_count() { return static_cast<int>(parameters_.size()); }

Parameter* Gizmo::get_parameter(int index) {
    return index >= 0 && index < get_parameter_count() ? parameters_[size_t(index)] : nullptr;
}

int Gizmo::param_changed(uint32_t parameter_id, int32_t time) {
    // Adds the gizmo's own id so the effect can tell equal parameter ids of different gizmos
    // apart; without an effect the answer is 0.
    return effect_ ? effect_->param_changed(id_, parameter_id, time) : 0;
}

void Gizmo::set_id(uint32_t id) { id_ = id; }
Effect* Gizmo::get_effect() { return effect_; }
void Gizmo::set_flags(uint32_t flags) { flags_ = flags; }
void Gizmo::add_flags(uint32_t flags) { flags_ |= flags; }
void Gizmo::del_flags(uint32_t flags) { flags_ &= ~flags; }
void Gizmo::toggle_flags(uint32_t flags) { flags_ ^= flags; }

void Gizmo::add_parameter(Parameter* parameter) {
    if (!parameter) return;
    parameter->set_gizmo(this);
    parameters_.push_back(parameter);
}

void Gizmo::delete_parameter(int index) {
    if (Parameter* parameter = get_parameter(index)) {
        // Taken off the list before its release, so the list never holds a released pointer. Later
        // parameters move down: after deleting index 2, the old 3 is found at 2.
        parameters_.erase(parameters_.begin() + index);
        release_object(parameter);
    }
}

// A linear search in which the first match wins, so ids should be unique within a gizmo.
Parameter* Gizmo::find_parameter(uint32_t parameter_id) {
    for (Parameter* parameter : parameters_)
        if (parameter->get_id() == parameter_id) return parameter;
    return nullptr;
}

void Gizmo::set_effect(Effect* effect) {
    // Both links have to change together: effect_ receives the change notices, while the parent
    // places the gizmo in the object tree.
    effect_ = effect;
    set_parent(effect);
}

}  // namespace vistrada
