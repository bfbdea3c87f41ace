/*
 * Holds one nested composition and answers the importable interface from it. The composition is
 * created with the object and released with it, so the other methods use it without a null check.
 * Save and load wrap its data in a single chunk. The list of referenced files is not cached: each
 * query gathers it afresh from the layers, effects, gizmos and parameter keys.
 */
#include "player/scene_import.h"

#include <algorithm>
#include <vector>

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/composition.h"
#include "player/controller.h"
#include "player/effect.h"
#include "player/file_key.h"
#include "player/file_parameter.h"
#include "player/frame.h"
#include "player/gizmo.h"
#include "player/layer.h"
#include "base/string_format.h"

namespace vistrada {

using namespace chunk_status;

namespace {

// The files of the animated file parameters of a composition's effects, in
// order of first use.
std::vector<FileHandle*> referenced_files(Composition& composition) {
    std::vector<FileHandle*> files;
    // Null files and repeats are dropped, so keys using A, B, A give two entries, A then B.
    auto note = [&files](FileHandle* file) {
        if (file && std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    };
    for (int l = 0; l < composition.get_layer_count(); ++l) {
        Layer& layer = *composition.get_layer(l);
        for (int e = 0; e < layer.get_effect_count(); ++e) {
            Effect& effect = *layer.get_effect(e);
            for (int g = 0; g < effect.get_gizmo_count(); ++g) {
                Gizmo* gizmo = effect.get_gizmo(g);
                for (int p = 0; gizmo && p < gizmo->get_parameter_count(); ++p) {
                    auto* parameter = dynamic_cast<FileParameter*>(gizmo->get_parameter(p));
                    // The controller is dereferenced below, so parameters that are not animated
                    // are skipped first; their files are not listed.
                    if (!parameter || !parameter->is_animated()) continue;
                    Controller& controller = *parameter->get_controller();
                    for (int k = 0; k < controller.get_key_count(); ++k) note(controller.file_key(k)->file);
                }
            }
        }
    }
    return files;
}

}  // namespace

float end_label_of(const Composition& composition) {
    // Converted to float before multiplying, so the product cannot overflow an integer. A length
    // of 2560 and a time value of 50 give 500.
    return float(composition.get_length()) * float(composition.get_time_value()) / 256.0f;
}

SceneImport::SceneImport(DataObject* parent) : Importable(parent), composition_(new Composition(this)) {}
SceneImport::~SceneImport() { release_object(composition_); }

PluginClass::ClassDescC* SceneImport::descriptor() {
    static ClassDescFor<SceneImport> desc({kClassTypeScene, class_ids::kScene, super_class::kFileImporter, "Scene",
                                           "Scene", "int://SceneImport.html"});
    return &desc;
}

void SceneImport::copy(DataObject* other) {
    if (auto* from = dynamic_cast<SceneImport*>(other); from && from != this) composition_->copy(from->composition_);
}

uint32_t SceneImport::save(ChunkWriter* writer) {
    writer->begin_chunk(kCompositionChunk, 1);
    if (const uint32_t status = composition_->save(writer); is_failure(status)) return status;
    return writer->end_chunk();
}

uint32_t SceneImport::load(ChunkReader* reader) {
    return read_chunks(*reader, [&](uint32_t id, uint32_t version) -> uint32_t {
        // Other ids and versions return kOk without reading anything, so a chunk this code does
        // not know is no error.
        return id == kCompositionChunk && version == 1 ? composition_->load(reader) : kOk;
    });
}

const char* SceneImport::get_filename() { return composition_->get_name().c_str(); }

bool SceneImport::init_new() {
    composition_->set_name("Scene");
    return true;
}

void SceneImport::initialize(uint32_t reason, DeviceContext* devices, TimeContext*) {
    initialize_document(reason, *composition_, nullptr, devices);
}

int SceneImport::get_reference_count() { return int(referenced_files(*composition_).size()); }

FileHandle* SceneImport::get_reference(int index) {
    const auto files = referenced_files(*composition_);
    // The sign is tested before the cast, since -1 as size_t would be a huge index. An index below
    // get_reference_count is valid only while the composition's keys stay unchanged between the
    // calls.
    return index >= 0 && size_t(index) < files.size() ? files[size_t(index)] : nullptr;
}

const char* SceneImport::get_info() {
    // Kept in a member so that the returned pointer outlives the call; the next get_info
    // overwrites it.
    info_ = string_printf("%d x %d, %d layers", composition_->get_layout_width(), composition_->get_layout_height(),
                          composition_->get_layer_count());
    return info_.c_str();
}

int32_t SceneImport::get_duration() { return composition_->get_length(); }
float SceneImport::get_end_label() { return end_label_of(*composition_); }
Composition* SceneImport::get_composition() { return composition_; }

}  // namespace vistrada
