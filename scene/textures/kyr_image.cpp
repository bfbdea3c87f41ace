/*
 * Ties a named image to a file of the host application and answers for its size and pixels at the
 * current frame. A process-wide catalogue maps names to images and is kept in step by naming,
 * loading and destruction. For the host, BindHost finds the file by name, Publish then offers a
 * parameter made from it to the gizmo table, and UpdateTime sets the frame. Drawing and pixel
 * queries look that parameter up again on each call.
 */
#include "scene/textures/kyr_image.h"

#include <map>
#include <string>

#include "scene/core/host_context.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/core/kyr_factory_registry.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrImage, KyrObject);
KYR_STREAMED_CLASS(KyrImage);

namespace {

// Never destroyed: images held by other statics may outlive any static map.
std::map<std::string, KyrImage*, std::less<>>& Catalogue() {
    // The entries are plain pointers and hold no reference, so an image has to take itself out
    // before it dies.
    static auto* catalogue = new std::map<std::string, KyrImage*, std::less<>>();
    return *catalogue;
}

const char* const kFormatNames[] = {"RGBA4444", "RGB888", "RGBA5551", "RGBA8888"};

// The size of the framework image, (0, 0) when the file has none.
std::pair<int32_t, int32_t> SizeOf(FileHandle* file) {
    HostServices* services = InstalledHostServices();
    int32_t width = 0;
    int32_t height = 0;
    if (!file || !services || !services->image_size(file, width, height)) return {0, 0};
    return {width, height};
}

}  // namespace

KyrImage::KyrImage() { SetHostLinked(true); }

KyrImage::KyrImage(const char* name) : KyrImage() { SetName(name); }

KyrImage::~KyrImage() { LeaveCatalogue(); }

// ---- Names ----

void KyrImage::EnterCatalogue() {
    // The latest image of a name wins: after A and B both enter as x, the name finds B.
    if (GetName()) Catalogue().insert_or_assign(GetName(), this);
}

void KyrImage::LeaveCatalogue() {
    if (!GetName()) return;
    const auto it = Catalogue().find(GetName());
    // The entry may belong to a later image of the same name, which must stay findable. The
    // earlier image is not put back when the later one leaves.
    if (it != Catalogue().end() && it->second == this) Catalogue().erase(it);
}

void KyrImage::SetName(const char* name) {
    // Has to come before the rename, because the entry is found by the current name.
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
    // The object part read next may bring another name, so the old entry goes first.
    LeaveCatalogue();
    KyrObject::Load(stream, link);
    SetHostLinked(true);
    EnterCatalogue();
}

std::unique_ptr<KyrStringTree> KyrImage::BuildImageTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrImage&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrImageType, object));
    // Format values start at 1, the names at index 0.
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
    HostServices* services = InstalledHostServices();
    if (!context || !context->gizmos || !services) return 0;
    Parameter* parameter = services->make_image_parameter(file_);
    // A negative result means the table did not take the parameter, so it is released here.
    if (context->gizmos->add_entry(GetID(), kParamID, gizmo_key, parameter, true) < 0)
        services->release_parameter(parameter);
    return 0;
}

void KyrImage::UpdateTime(float time) {
    UpdateControllers(time, -1);
    current_frame_ = HostFrameOf(time);
}

Parameter* KyrImage::FindParameter() const {
    const HostContext* context = CurrentHostContext();
    return context && context->gizmos ? context->gizmos->find_entry(GetID(), kParamID) : nullptr;
}

int32_t KyrImage::BindForDrawing(DeviceDriver* device, uint32_t flags) {
    if (!IsHostLinked()) return kNotHostLinked;
    HostServices* services = InstalledHostServices();
    Parameter* parameter = FindParameter();
    FileHandle* file = nullptr;
    // There is no fallback to file_ here, unlike in GetFrameworkFile: an unpublished image is not
    // drawn.
    if (!parameter || !services || !services->file_at(parameter, current_frame_, file)) return kNoFile;
    return file && services->bind_image(file, device, flags) ? 0 : kNoFile;
}

FileHandle* KyrImage::GetFrameworkFile() const {
    HostServices* services = InstalledHostServices();
    FileHandle* file = nullptr;
    Parameter* parameter = FindParameter();
    // Without a parameter, or when the frame lookup fails, the file from BindHost stands in; the
    // result can still be null.
    return parameter && services && services->file_at(parameter, current_frame_, file) ? file : file_;
}

bool KyrImage::GetFrameworkPixels(HostImagePixels& pixels) const {
    HostServices* services = InstalledHostServices();
    FileHandle* file = GetFrameworkFile();
    return file && services && services->image_pixels(file, pixels);
}

int32_t KyrImage::GetFormat() const { return RGB888; }

// Asked afresh from the host, so the size can change with the frame.
int32_t KyrImage::GetWidth() const { return SizeOf(GetFrameworkFile()).first; }

int32_t KyrImage::GetHeight() const { return SizeOf(GetFrameworkFile()).second; }

}  // namespace vistrada
