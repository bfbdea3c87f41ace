// KyrPixelShader: a pixel program. A geometry references it; drawing with it is the
// renderer's.
#pragma once

#include "scene/core/kyr_object.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrPixelShader);

class KyrPixelShader : public KyrObject {
public:
    KyrPixelShader() = default;

    static const KyrTypeRecord& ClassType() { return kKyrPixelShaderType; }
    const KyrTypeRecord& GetType() const override { return kKyrPixelShaderType; }
};

}  // namespace vistrada
