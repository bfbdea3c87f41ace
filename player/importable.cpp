/*
 * Supplies fallback behaviour for importers that override only what they need: operations that do
 * nothing and fixed answers to queries, such as -1 for the duration. The one computed answer is
 * equality, which compares class ids first and file names second.
 */
#include "player/importable.h"

#include <cstring>

namespace vistrada {

bool Importable::load_image(const char*, uint32_t) { return false; }
bool Importable::init_new() { return false; }
bool Importable::editor_accepts(void*, void*, void*) { return true; }
bool Importable::editor_has_settings() { return false; }
void Importable::initialize(uint32_t, DeviceContext*, TimeContext*) {}
void Importable::editor_notify(void*, void*, void*, void*) {}
int Importable::get_reference_count() { return 0; }
FileHandle* Importable::get_reference(int) { return nullptr; }
void Importable::eval_state(int32_t, DeviceContext*, TimeContext*) {}
int32_t Importable::get_duration() { return -1; }
float Importable::get_start_label() { return 0.0f; }
float Importable::get_end_label() { return 0.0f; }
ClassId Importable::get_default_effect() { return {}; }

bool Importable::equals(Importable* other) {
    if (!other || !(other->get_class_id() == get_class_id())) return false;
    // A null name on either side makes the result false. The comparison is byte by byte, so names
    // differing only in case do not match.
    const char* mine = get_filename();
    const char* theirs = other->get_filename();
    return mine && theirs && std::strcmp(mine, theirs) == 0;
}

}  // namespace vistrada
