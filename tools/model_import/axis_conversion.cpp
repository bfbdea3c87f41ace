#include "tools/model_import/axis_conversion.h"

#include <assimp/scene.h>

#include <cmath>
#include <string>

#include "tools/model_import/import_summary.h"

namespace vistrada::tools {

namespace {

int32_t MetadataInt(const aiScene& scene, const char* key, int32_t fallback) {
    int32_t value = fallback;
    if (scene.mMetaData) scene.mMetaData->Get(key, value);
    return value;
}

// A unit axis from FBX's axis number (0 x, 1 y, 2 z) and sign.
KyrVector3f Axis(int32_t axis, int32_t sign) {
    const float s = sign < 0 ? -1.0f : 1.0f;
    switch (axis) {
        case 0: return {s, 0, 0};
        case 1: return {0, s, 0};
        default: return {0, 0, s};
    }
}

// FBX names its side, up and front axes; the rows of the turn to y up are
// those axes. A left-handed or repeated choice is not a rotation and is
// taken as y up.
KyrMatrix3 FbxTurnToYUp(const aiScene& scene, ImportSummary& summary) {
    const KyrVector3f side = Axis(MetadataInt(scene, "CoordAxis", 0), MetadataInt(scene, "CoordAxisSign", 1));
    const KyrVector3f up = Axis(MetadataInt(scene, "UpAxis", 1), MetadataInt(scene, "UpAxisSign", 1));
    const KyrVector3f front = Axis(MetadataInt(scene, "FrontAxis", 2), MetadataInt(scene, "FrontAxisSign", 1));
    if (side.Cross(up).Dot(front) < 0.5f) {
        summary.Drop("the file's axes", "they are not a right-handed set; the model is taken as y up");
        return {};
    }
    return KyrMatrix3::FromRows(side, up, front);
}

// Metres per unit: FBX gives centimetres per unit.
float FbxMetresPerUnit(const aiScene& scene) {
    float centimetres = 0.0f;
    if (!scene.mMetaData || !scene.mMetaData->Get("UnitScaleFactor", centimetres)) {
        double wide = 0.0;
        if (!scene.mMetaData || !scene.mMetaData->Get("UnitScaleFactor", wide)) return 1.0f;
        centimetres = float(wide);
    }
    return std::isfinite(centimetres) && centimetres > 0.0f ? centimetres / 100.0f : 1.0f;
}

bool HasFbxSettings(const aiScene& scene) {
    return scene.mMetaData && scene.mMetaData->HasKey("UpAxis") && scene.mMetaData->HasKey("UnitScaleFactor");
}

}  // namespace

AxisConversion AxisConversion::ForModel(const aiScene& scene, float user_scale, ImportSummary& summary) {
    AxisConversion conversion;
    conversion.scale = user_scale;
    if (HasFbxSettings(scene)) {
        conversion.to_y_up = FbxTurnToYUp(scene, summary);
        conversion.scale *= FbxMetresPerUnit(scene);
    }
    return conversion;
}

namespace {

KyrQuaternion QuaternionOf(const KyrMatrix3& rotation) {
    aiMatrix3x3 as_assimp(rotation.m[0][0], rotation.m[0][1], rotation.m[0][2], rotation.m[1][0], rotation.m[1][1],
                          rotation.m[1][2], rotation.m[2][0], rotation.m[2][1], rotation.m[2][2]);
    const aiQuaternion q(as_assimp);
    return {q.w, q.x, q.y, q.z};
}

}  // namespace

KyrQuaternion LookRotation(const KyrVector3f& direction, const KyrVector3f& up) {
    const float length = direction.Length();
    if (!(length > 1e-12f)) return {1, 0, 0, 0};
    const KyrVector3f back = direction * (-1.0f / length);
    KyrVector3f right = up.Cross(back);
    if (!(right.Length() > 1e-6f)) return {1, 0, 0, 0};
    right = right * (1.0f / right.Length());
    const KyrVector3f true_up = back.Cross(right);
    return QuaternionOf(KyrMatrix3::FromColumns(right, true_up, back));
}

KyrTransformLayer AxisConversion::RootLayer() const {
    // mirror · turn · scale = (mirror · turn · mirror) · (mirror · scale):
    // a rotation, then a scale whose x is negative.
    KyrMatrix3 mirror;
    mirror.m[0][0] = -1.0f;
    KyrTransformLayer layer;
    layer.rotate = QuaternionOf(mirror * to_y_up * mirror);
    layer.scale = {-scale, scale, scale};
    return layer;
}

}  // namespace vistrada::tools
