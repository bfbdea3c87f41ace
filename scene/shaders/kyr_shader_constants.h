// KyrShaderConstants: the constants a program declares. A geometry references it; drawing with it is the
// renderer's.
#pragma once

#include "scene/core/kyr_object.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrShaderConstants);

class KyrShaderConstants : public KyrObject {
public:
    KyrShaderConstants() = default;

    static const KyrTypeRecord& ClassType() { return kKyrShaderConstantsType; }
    const KyrTypeRecord& GetType() const override { return kKyrShaderConstantsType; }
};

}  // namespace vistrada
