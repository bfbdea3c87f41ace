// KyrVertexShader: a vertex program. A geometry references it; drawing with it is the
// renderer's.
#pragma once

#include "scene/core/kyr_object.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrVertexShader);

class KyrVertexShader : public KyrObject {
public:
    KyrVertexShader() = default;

    static const KyrTypeRecord& ClassType() { return kKyrVertexShaderType; }
    const KyrTypeRecord& GetType() const override { return kKyrVertexShaderType; }
};

}  // namespace vistrada
