// KyrRadaController: the base of the tracks that follow the framework's
// animated parameters. Here: its fields, of which the object system uses the
// param ID (FindTrack).
#pragma once

#include "scene/animation/kyr_controller.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrRadaController);

class KyrRadaController : public KyrController {
public:
    static const KyrTypeRecord& ClassType() { return kKyrRadaControllerType; }
    const KyrTypeRecord& GetType() const override { return kKyrRadaControllerType; }

    int32_t GetParamID() const { return param_id_; }
    void SetParamID(int32_t id) { param_id_ = id; }
    bool IsExposed() const { return exposed_; }
    void SetExposed(bool exposed) { exposed_ = exposed; }

protected:
    KyrRadaController() = default;

    int32_t key_kind_ = 1;
    int32_t ort_before_ = 0;
    int32_t ort_after_ = 0;
    bool exposed_ = false;
    int32_t param_id_ = 0;
};

}  // namespace vistrada
