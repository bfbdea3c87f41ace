/*
 * Holds one string that is the same at every time and saves, loads and copies it, leaving the
 * shared parameter fields to the base class's common functions.
 */
#include "player/text_parameter.h"

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/controller.h"
#include "player/gizmo.h"

namespace vistrada {

using namespace chunk_status;

TextParameter::TextParameter() : TextParameter(nullptr, 0, "", 0, "") {}

// A null value becomes the empty string, since a std::string cannot be built from null.
TextParameter::TextParameter(Gizmo* gizmo, uint32_t id, const char* name, uint32_t style_code, const char* value,
                             bool animatable)
    : Parameter(gizmo, id, name, style_code, kControllerNone, animatable), value_(value ? value : "") {}

DataObject* TextParameter::create_child(DataObject* parent) {
    // A parent that is not a Gizmo gives the child a null gizmo. The child starts with the current
    // text and the default animatable, false.
    return new TextParameter(dynamic_cast<Gizmo*>(parent), get_id(), get_name(), get_style_code(), value_.c_str());
}

void TextParameter::copy(DataObject* other) {
    auto* from = dynamic_cast<TextParameter*>(other);
    if (!from || from == this) return;
    copy_common(from);
    value_ = from->value_;
}

uint32_t TextParameter::save(ChunkWriter* writer) {
    save_common(writer, false);
    writer->begin_chunk(kValueChunk, 1);
    writer->write_string(value_, kMaxLength);
    return writer->end_chunk();
}

uint32_t TextParameter::load(ChunkReader* reader) {
    return read_chunks(*reader, [this, reader](uint32_t id, uint32_t version) -> uint32_t {
        if (version != 1) return kOk;
        if (id == kCommonChunk) return load_common(reader, false);
        if (id == kValueChunk) return reader->read_string(value_, kMaxLength);
        return kOk;
    });
}

// The pointer leads into value_, so it holds only until the text changes or the parameter is
// destroyed.
const char* TextParameter::get_value(int32_t) { return value_.c_str(); }

void TextParameter::set_value(int32_t time, const char* text) {
    value_ = text ? text : "";
    // A text of 1030 characters keeps its first 1024. The cut comes before the notification, so
    // whoever reacts to it reads the final text.
    if (value_.size() > kMaxLength) value_.resize(kMaxLength);
    notify_changed(time);
}

}  // namespace vistrada
