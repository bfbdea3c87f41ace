// KyrCompositeRadaController: what the composite tracks share (IVector3 and
// Euler): three floats x, y, z, each driven by a float sub-track whose
// controlled object is the composite itself (property ids 992, 993, 994),
// updated by the composite before it writes its own property. The
// sub-tracks are also attached to the composite, so that they keep it as
// their object through a save and a load. The
// sub-tracks publish their parameters; the composite publishes none.
#pragma once

#include "scene/animation/kyr_rada_controller.h"

namespace vistrada {

class KyrCompositeRadaController : public KyrRadaController {
public:
    static constexpr uint32_t kPropertyX = 992;
    static constexpr uint32_t kPropertyY = 993;
    static constexpr uint32_t kPropertyZ = 994;

    // Sub-tracks that lost their controlled object (a stream keeps a
    // controller's object only when the object lists it) are attached to
    // the composite again; 0.
    int32_t BindHost(HostContext* context) override;

    // Three host-linked float sub-tracks on x, y and z named "<name> X",
    // "<name> Y" and "<name> Z", in place of any sub-tracks.
    void AddComponentTracks();
    float GetComponent(int32_t axis) const { return xyz_[axis]; }
    void SetComponents(float x, float y, float z) { xyz_[0] = x, xyz_[1] = y, xyz_[2] = z; }

protected:
    KyrCompositeRadaController();

    // The three floats, as both composites store them.
    void LoadComponents(KyrStream& stream);
    void SaveComponents(KyrStream& stream) const;
    // Updates the first three sub-tracks with the time; false when the
    // track is not host-linked.
    bool UpdateComponents(float time);

    float xyz_[3] = {};
};

}  // namespace vistrada
