#include "scene/textures/kyr_image.h"

#include <map>
#include <string>

#include "player/file_list.h"
#include "player/file_parameter.h"
#include "player/image_importable.h"
#include "scene/core/host_context.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"

namespace vistrada {

namespace {

// Never destroyed: images held by other statics may outlive any static map.
std::map<std::string, KyrImage*, std::less<>>& Catalogue() {
    static auto* catalogue = new std::map<std::string, KyrImage*, std::less<>>();
    return *catalogue;
}

const char* const kFormatNames[] = {"RGBA4444", "RGB888", "RGBA5551", "RGBA8888"};

ImageImportable* ImageOf(FileHandle* file) {
    Importable* importable = file ? file->get_importable() : nullptr;
    if (!importable || importable->get_super_class_id() != super_class::kImageImporter) return nullptr;
    return static_cast<ImageImportable*>(importable);
}

}  // namespace

KyrImage::KyrImage() { SetHostLinked(true); }

KyrImage::KyrImage(const char* name) : KyrImage() { SetName(name); }

KyrImage::~KyrImage() { LeaveCatalogue(); }

// ---- Names ----

void KyrImage::EnterCatalogue() {
    if (GetName()) Catalogue().insert_or_assign(GetName(), this);
}

void KyrImage::LeaveCatalogue() {
    if (!GetName()) return;
    const auto it = Catalogue().find(GetName());
    if (it != Catalogue().end() && it->second == this) Catalogue().erase(it);
}

void KyrImage::SetName(const char* name) {
    LeaveCatalogue();
    KyrObject::SetName(name);
    EnterCatalogue();
}

KyrImage* KyrImage::FindImage(const char* name) {
    if (!name) return nullptr;
    const auto it = Catalogue().find(std::string_view(name));
    return it == Catalogue().end() ? nullptr : it->second;
}

// ---- KyrObject operations ----

void KyrImage::Load(KyrStream& stream, KyrStreamLink& link) {
    LeaveCatalogue();
    KyrObject::Load(stream, link);
    SetHostLinked(true);
    EnterCatalogue();
}

std::unique_ptr<KyrStringTree> KyrImage::BuildImageTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrImage&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrImageType, object));
    tree->Append(TreeLine("type =", std::string(kFormatNames[self.GetFormat() - 1])));
    tree->Append(TreeLine("width =", self.GetWidth()));
    tree->Append(TreeLine("height =", self.GetHeight()));
    tree->AppendChild(self.KyrObject::BuildStringTree(false));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrImage::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildImageTree, kKyrImageType);
}

int32_t KyrImage::MemoryUsed() const {
    return KyrObject::MemoryUsed() + static_cast<int32_t>(sizeof(KyrImage) - sizeof(KyrObject));
}

int32_t KyrImage::BindHost(HostContext* context) {
    file_ = LookUpFrameworkFile(context, GetName(), super_class::kImageImporter, ClassId());
    return 0;
}

// ---- Host ----

int32_t KyrImage::Publish(HostContext* context, int32_t gizmo_key) {
    if (!context || !context->gizmos) return 0;
    auto* parameter = new FileParameter(nullptr, 0, "Image", 8, super_class::kImageImporter);
    if (file_) parameter->set_file(0, file_);
    if (context->gizmos->add_entry(GetID(), kParamID, gizmo_key, parameter, true) < 0) release_object(parameter);
    return 0;
}

void KyrImage::UpdateTime(float time) {
    UpdateControllers(time, -1);
    current_frame_ = HostFrameOf(time);
}

FileParameter* KyrImage::FindParameter() const {
    const HostContext* context = CurrentHostContext();
    Parameter* parameter = context && context->gizmos ? context->gizmos->find_entry(GetID(), kParamID) : nullptr;
    if (!parameter || parameter->get_type() != kParameterFile) return nullptr;
    return static_cast<FileParameter*>(parameter);
}

int32_t KyrImage::BindForDrawing(DeviceDriver* device, uint32_t flags) {
    if (!IsHostLinked()) return kNotHostLinked;
    FileParameter* parameter = FindParameter();
    ImageImportable* image = parameter ? ImageOf(parameter->get_file_handle(current_frame_)) : nullptr;
    if (!image) return kNoFile;
    image->bind_texture(device, flags);
    return 0;
}

ImageImportable* KyrImage::GetFrameworkImage() const {
    if (FileParameter* parameter = FindParameter()) return ImageOf(parameter->get_file_handle(current_frame_));
    return ImageOf(file_);
}

int32_t KyrImage::GetFormat() const { return RGB888; }

int32_t KyrImage::GetWidth() const {
    ImageImportable* image = GetFrameworkImage();
    return image ? image->get_width() : 0;
}

int32_t KyrImage::GetHeight() const {
    ImageImportable* image = GetFrameworkImage();
    return image ? image->get_height() : 0;
}

}  // namespace vistrada
