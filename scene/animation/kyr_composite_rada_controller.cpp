/*
 * Keeps three floats that sub-tracks drive through the composite's own properties. The constructor
 * ties each float to a property id, and AddComponentTracks points one sub-track at each id.
 * UpdateComponents then runs the sub-tracks, after which a derived class can combine the floats.
 */
#include "scene/animation/kyr_composite_rada_controller.h"

#include <string>

#include "scene/animation/kyr_float_rada_controller.h"
#include "scene/core/kyr_stream.h"

namespace vistrada {

KyrCompositeRadaController::KyrCompositeRadaController() {
    // Ids and axes run in step: 993 reaches xyz_[1], for instance, which AddComponentTracks relies
    // on.
    for (int32_t axis = 0; axis < 3; ++axis) AddProperty(kPropertyX + uint32_t(axis), &xyz_[axis], sizeof(float));
}

void KyrCompositeRadaController::AddComponentTracks() {
    static const char* const kSuffixes[] = {" X", " Y", " Z"};
    ClearSubTracks();
    for (int32_t axis = 0; axis < 3; ++axis) {
        auto* track = new KyrFloatRadaController();
        track->SetName((std::string(GetName() ? GetName() : "") + kSuffixes[axis]).c_str());
        track->SetParamID(int32_t(kPropertyX) + axis);
        track->SetHostLinked(true);
        AttachController(track);
        AddSubTrack(track);
    }
}

int32_t KyrCompositeRadaController::BindHost(HostContext*) {
    // A track that already has an object is skipped, so its existing attachment stays as it is.
    for (int32_t i = 0; i < GetSubTrackCount(); ++i)
        if (auto* track = KyrCast<KyrController>(GetSubTrack(i)); track && !track->GetObject()) AttachController(track);
    return 0;
}

void KyrCompositeRadaController::LoadComponents(KyrStream& stream) {
    for (float& value : xyz_) value = stream.ReadFloat();
}

void KyrCompositeRadaController::SaveComponents(KyrStream& stream) const {
    for (float value : xyz_) stream.WriteFloat(value);
}

bool KyrCompositeRadaController::UpdateComponents(float time) {
    if (!IsHostLinked()) return false;
    for (int32_t i = 0; i < 3; ++i)
        if (auto* track = KyrCast<KyrController>(GetSubTrack(i))) track->Update(time);
    // True means the track is host-linked, even if some slot held no controller to update.
    return true;
}

}  // namespace vistrada
