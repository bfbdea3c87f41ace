/*
 * Streams, prints, measures and publishes a texture's settings, with one static field table behind
 * loading, saving, the string tree, the disk size and the property list. Loading only queues the
 * image's link id; the later Link call sets image_ from it, so a loaded texture has no image
 * between the two steps. Registration, name searches and the time update deal with the texture
 * first and then go on to the image, if there is one. Publishing does no more than find the gizmo
 * and leave the rest to the image.
 */
#include "scene/textures/kyr_texture.h"

#include "scene/core/host_context.h"
#include "scene/core/kyr_renderer.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_field.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrTexture, KyrObject);
KYR_STREAMED_CLASS(KyrTexture);
KYR_FIELD_TABLE(KyrTexture);

namespace {

// In these tables a name's position is the value of the matching enumerator in the header: "BLEND"
// stands at index 3, as APPLY_BLEND does. A new enumerator needs its name at the same position and
// a higher count in the KyrEnumeration below it.
const char* const kCorrectionNames[] = {"AFFINE", "PERSPECTIVE"};
const KyrEnumeration kCorrectionValues{kCorrectionNames, 2};
const char* const kApplyNames[] = {"REPLACE", "DECAL", "MODULATE", "BLEND", "ADD", "COMBINE"};
const KyrEnumeration kApplyValues{kApplyNames, 6};
const char* const kUVModeNames[] = {"CLAMP_S_CLAMP_T", "CLAMP_S_WRAP_T", "WRAP_S_CLAMP_T", "WRAP_S_WRAP_T",
                                    "CLAMP_BORDER_S_CLAMP_BORDER_T"};
const KyrEnumeration kUVModeValues{kUVModeNames, 5};
const char* const kFilterNames[] = {"NEAREST", "LINEAR"};
const KyrEnumeration kFilterValues{kFilterNames, 2};
const char* const kMipmapNames[] = {"NONE",           "NEAREST",        "LINEAR",        "NEAREST_NEAREST",
                                    "NEAREST_LINEAR", "LINEAR_NEAREST", "LINEAR_LINEAR"};
const KyrEnumeration kMipmapValues{kMipmapNames, 7};
const char* const kEnvmapNames[] = {"NONE", "IGNORE", "SPHERE"};
const KyrEnumeration kEnvmapValues{kEnvmapNames, 3};
const char* const kCombineNames[] = {"REPLACE",  "MODULATE",    "ADD",      "ADD_SIGNED",
                                     "SUBTRACT", "INTERPOLATE", "DOT3_RGB", "DOT3_RGBA"};
const KyrEnumeration kCombineValues{kCombineNames, 8};
const char* const kSourceNames[] = {"TEXTURE", "PRIMARY_COLOR", "CONSTANT", "PREVIOUS"};
const KyrEnumeration kSourceValues{kSourceNames, 4};
const char* const kOperandNames[] = {"SRC_COLOR", "ONE_MINUS_SRC_COLOR", "SRC_ALPHA", "ONE_MINUS_SRC_ALPHA"};
const KyrEnumeration kOperandValues{kOperandNames, 4};
const char* const kScaleNames[] = {"ONE", "TWO", "FOUR"};
const KyrEnumeration kScaleValues{kScaleNames, 3};

// 103, the first format that holds the fields marked with it; fields without the mark belong to
// the older formats too.
constexpr int32_t kSince = KyrTexture::kCombinerVersion;

}  // namespace

// Record order: the 1.02 fields, then what later formats added. The image's
// link id follows the table.
KyrFieldTable KyrTexture::Fields() {
    using T = KyrTexture;
    using F = KyrFieldType;
    // The row order is the stream layout, since Load and Save both walk this table; moving a row
    // changes the format. A stream before 103 holds the first seven rows, six of 4 bytes and a
    // 12-byte colour, 36 bytes in all. The eighteen later rows add 80, which makes 116. Elements 0
    // to 2 of the combiner arrays are the RGB arguments and 3 to 5 the alpha ones, so alpha source
    // 1 is combine_source[4]. The priority row gives no property id.
    static const KyrField fields[] = {
        {"correction =", "correction", F::kInt, KYR_FIELD_ADDRESS(T, correction), 1674, &kCorrectionValues},
        {"apply =", "apply", F::kInt, KYR_FIELD_ADDRESS(T, apply), 1675, &kApplyValues},
        {"blend color =", "blend_color", F::kColor, KYR_FIELD_ADDRESS(T, blend_color), 1676},
        {"uv mode =", "uv_mode", F::kInt, KYR_FIELD_ADDRESS(T, uv_mode), 1677, &kUVModeValues},
        {"filter =", "filter", F::kInt, KYR_FIELD_ADDRESS(T, filter), 1678, &kFilterValues},
        {"mipmap =", "mipmap", F::kInt, KYR_FIELD_ADDRESS(T, mipmap), 1679, &kMipmapValues},
        {"priority =", "priority", F::kFloat, KYR_FIELD_ADDRESS(T, priority)},
        {"envmap =", "envmap", F::kInt, KYR_FIELD_ADDRESS(T, envmap), 1680, &kEnvmapValues, kSince},
        {"border color =", "border_color", F::kColor, KYR_FIELD_ADDRESS(T, border_color), 1681, nullptr, kSince},
        {"CombFuncRGB =", "combine_function_rgb", F::kInt, KYR_FIELD_ADDRESS(T, combine_function_rgb), 1682,
         &kCombineValues, kSince},
        {"CombineFuncAlpha =", "combine_function_alpha", F::kInt, KYR_FIELD_ADDRESS(T, combine_function_alpha), 1683,
         &kCombineValues, kSince},
        {"CombineSrc0RGB =", "combine_source_rgb_0", F::kInt, KYR_FIELD_ADDRESS(T, combine_source[0]), 1684,
         &kSourceValues, kSince},
        {"CombineSrc1RGB =", "combine_source_rgb_1", F::kInt, KYR_FIELD_ADDRESS(T, combine_source[1]), 1685,
         &kSourceValues, kSince},
        {"CombineSrc2RGB =", "combine_source_rgb_2", F::kInt, KYR_FIELD_ADDRESS(T, combine_source[2]), 1686,
         &kSourceValues, kSince},
        {"CombineSrc0Alpha =", "combine_source_alpha_0", F::kInt, KYR_FIELD_ADDRESS(T, combine_source[3]), 1687,
         &kSourceValues, kSince},
        {"CombineSrc1Alpha =", "combine_source_alpha_1", F::kInt, KYR_FIELD_ADDRESS(T, combine_source[4]), 1688,
         &kSourceValues, kSince},
        {"CombineSrc2Alpha =", "combine_source_alpha_2", F::kInt, KYR_FIELD_ADDRESS(T, combine_source[5]), 1689,
         &kSourceValues, kSince},
        {"CombineOp0RGB =", "combine_operand_rgb_0", F::kInt, KYR_FIELD_ADDRESS(T, combine_operand[0]), 1690,
         &kOperandValues, kSince},
        {"CombineOp1RGB =", "combine_operand_rgb_1", F::kInt, KYR_FIELD_ADDRESS(T, combine_operand[1]), 1691,
         &kOperandValues, kSince},
        {"CombineOp2RGB =", "combine_operand_rgb_2", F::kInt, KYR_FIELD_ADDRESS(T, combine_operand[2]), 1692,
         &kOperandValues, kSince},
        {"CombineOp0Alpha =", "combine_operand_alpha_0", F::kInt, KYR_FIELD_ADDRESS(T, combine_operand[3]), 1693,
         &kOperandValues, kSince},
        {"CombineOp1Alpha =", "combine_operand_alpha_1", F::kInt, KYR_FIELD_ADDRESS(T, combine_operand[4]), 1694,
         &kOperandValues, kSince},
        {"CombineOp2Alpha =", "combine_operand_alpha_2", F::kInt, KYR_FIELD_ADDRESS(T, combine_operand[5]), 1695,
         &kOperandValues, kSince},
        {"CombineScaleRGB =", "combine_scale_rgb", F::kInt, KYR_FIELD_ADDRESS(T, combine_scale_rgb), 1696,
         &kScaleValues, kSince},
        {"CombineScaleAlpha =", "combine_scale_alpha", F::kInt, KYR_FIELD_ADDRESS(T, combine_scale_alpha), 1697,
         &kScaleValues, kSince},
    };
    return fields;
}

// The table holds member addresses relative to the class, so one static table serves each texture;
// the properties are tied to this object here.
KyrTexture::KyrTexture() { AddFieldProperties(*this, Fields()); }

// Delegates to the default constructor so that the field properties are added on this path as
// well.
KyrTexture::KyrTexture(KyrImage* image) : KyrTexture() { image_ = image; }

// Runs in the destructor body, while the members, renderer_slot among them, are still alive for
// the renderers to read.
KyrTexture::~KyrTexture() { KyrRenderer::ReleaseTextureEverywhere(this); }

// ---- KyrObject operations ----

void KyrTexture::Load(KyrStream& stream, KyrStreamLink& link) {
    // The reading order mirrors Save: base record, table fields, image id. Each part starts where
    // the one before it stopped, so a change to one method needs the same change in the other.
    KyrObject::Load(stream, link);
    LoadFields(*this, Fields(), stream);
    // The id is not yet an object; it waits in the link record until Link takes it up.
    stream.QueueLinkId(link, stream.ReadUInt());
}

void KyrTexture::Link(KyrStream& stream, KyrStreamLink& link) {
    // The base goes first here as in Load, so that queued ids are taken up in the order in which
    // they were queued.
    KyrObject::Link(stream, link);
    stream.LinkReference(link, image_);
}

bool KyrTexture::Register(KyrStream& stream) {
    // A false from the base ends the walk before the image is reached. The image's own result is
    // dropped, because it says nothing about whether this texture was registered.
    if (!KyrObject::Register(stream)) return false;
    if (image_) image_->Register(stream);
    return true;
}

void KyrTexture::Save(KyrStream& stream) {
    KyrObject::Save(stream);
    SaveFields(*this, Fields(), stream);
    // Written even without an image, since Load reads an id after the fields in every case.
    stream.WriteLink(image_.Get());
}

std::unique_ptr<KyrStringTree> KyrTexture::BuildTextureTree(const KyrObject& object) {
    // The cast is unchecked: the object must be a KyrTexture, as it is when BuildStringTree passes
    // itself along with this function.
    const auto& self = static_cast<const KyrTexture&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrTextureType, object));
    AppendFieldLines(*tree, object, Fields());
    // The qualified call picks the base version; a plain virtual call would lead back to
    // KyrTexture::BuildStringTree.
    tree->AppendChild(self.KyrObject::BuildStringTree(false));
    if (self.image_) tree->AppendChild(self.image_->BuildStringTree(false));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrTexture::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildTextureTree, kKyrTextureType);
}

int32_t KyrTexture::MemoryUsed() const {
    // The base counts its own part, so only the bytes this class adds are counted here. The image
    // is a separate object and is left out.
    return KyrObject::MemoryUsed() + static_cast<int32_t>(sizeof(KyrTexture) - sizeof(KyrObject));
}

// 116 bytes of fields and the image's link id: 120 in the current format.
int32_t KyrTexture::DiskUsed() const { return KyrObject::DiskUsed() + FieldsDiskSize(*this, Fields()) + 4; }

int32_t KyrTexture::PublishHost(HostContext* context) {
    if (!image_ || !context || !context->gizmos) return 0;
    // The key found for the texture's name is what the image publishes its parameter under, so the
    // texture's name, not the image's, selects the gizmo.
    const int32_t entry = context->gizmos->lookup_gizmo(GetName() ? GetName() : "?");
    return image_->Publish(context, entry);
}

KyrObject* KyrTexture::FindByName(const char* name) {
    // The texture's own match wins over the image's when both carry the name; FindAllByName
    // reports both, in that same order.
    if (KyrObject* found = KyrObject::FindByName(name)) return found;
    return image_ ? image_->FindByName(name) : nullptr;
}

void KyrTexture::FindAllByName(const char* name, std::vector<KyrObject*>& found) {
    KyrObject::FindAllByName(name, found);
    if (image_) image_->FindAllByName(name, found);
}

void KyrTexture::UpdateTime(float time) {
    UpdateControllers(time, -1);
    if (image_) image_->UpdateTime(time);
}

}  // namespace vistrada
