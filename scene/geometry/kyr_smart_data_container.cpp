/*
 * Holds vertex data in client memory and mirrors it into buffer objects when a graphics interface
 * is installed. The base class manages the buffer through the virtual GetData and GetByteSize,
 * while the array template supplies those along with streaming and printing. CreateBuffer uploads
 * and keeps the handle, Bind and Unbind bracket a draw, and GetDrawPointer tells the caller
 * whether to pass an offset or an address. The interface pointer is shared by the containers of
 * the whole process, so the buffer kind and the interface have to be set before CreateBuffer.
 */
#include "scene/geometry/kyr_smart_data_container.h"

#include "base/string_format.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/core/kyr_factory_registry.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrSmartDataContainer, KyrObject);
KYR_ABSTRACT_CLASS(KyrSmartDataContainer);
// The type record names KyrSmartDataContainer as parent and passes over the array template between
// them, which has no record of its own.
KYR_DEFINE_TYPE(KyrSmartIntDataContainer, KyrSmartDataContainer);
KYR_STREAMED_CLASS(KyrSmartIntDataContainer);
KYR_DEFINE_TYPE(KyrSmartVector2fDataContainer, KyrSmartDataContainer);
KYR_STREAMED_CLASS(KyrSmartVector2fDataContainer);
KYR_DEFINE_TYPE(KyrSmartVector3fDataContainer, KyrSmartDataContainer);
KYR_STREAMED_CLASS(KyrSmartVector3fDataContainer);
KYR_DEFINE_TYPE(KyrSmartColorRGBDataContainer, KyrSmartDataContainer);
KYR_STREAMED_CLASS(KyrSmartColorRGBDataContainer);

namespace {

// Not owned: nothing here deletes it, so whoever installs it must keep it alive until it is
// replaced or set to null.
KyrVertexBufferApi* g_buffer_api = nullptr;

// One overload per element type lets the template's Load pick the matching stream call at compile
// time.
void ReadElement(KyrStream& stream, uint32_t& value) { value = stream.ReadUInt(); }
void ReadElement(KyrStream& stream, KyrVector2f& value) { value = stream.ReadVector2(); }
void ReadElement(KyrStream& stream, KyrVector3f& value) { value = stream.ReadVector3(); }
void ReadElement(KyrStream& stream, KyrColorRGB& value) { value = stream.ReadColor(); }


std::string FormatElement(uint32_t value) { return string_printf("%u", value); }
std::string FormatElement(const KyrVector2f& value) { return FormatVector(value); }
std::string FormatElement(const KyrVector3f& value) { return FormatVector(value); }
std::string FormatElement(const KyrColorRGB& value) { return FormatColor(value); }

}  // namespace

// ---- KyrSmartDataContainer ----

KyrSmartDataContainer::~KyrSmartDataContainer() { ReleaseBuffer(); }

void KyrSmartDataContainer::SetVertexBufferApi(KyrVertexBufferApi* api) { g_buffer_api = api; }

KyrVertexBufferApi* KyrSmartDataContainer::GetVertexBufferApi() { return g_buffer_api; }

uint32_t KyrSmartDataContainer::GetTarget() const {
    // Asks the run-time type, so smoothing groups, which use the same integer container as
    // indices, get the element target too.
    return IsDerived(kKyrSmartIntDataContainerType) ? kElementArrayBuffer : kArrayBuffer;
}

bool KyrSmartDataContainer::CreateBuffer() {
    KyrVertexBufferApi* api = g_buffer_api;
    // Keeping the data in client memory counts as success. With 12-byte elements, 341 make 4092
    // bytes and get no buffer, while 342 make 4104 and do.
    if (buffer_kind_ == NONE || !api || GetByteSize() < kMinimumBufferBytes) return true;
    const uint32_t target = GetTarget();
    handle_ = api->GenerateBuffer();
    api->BindBuffer(target, handle_);
    api->UploadBuffer(target, static_cast<size_t>(GetByteSize()), GetData(),
                      buffer_kind_ == DYNAMIC ? kStreamDraw : kStaticDraw);
    if (api->HasError()) {
        // Unbinding comes before deletion, and the zeroed handle makes GetDrawPointer fall back to
        // the client data.
        api->BindBuffer(target, 0);
        api->DeleteBuffer(handle_);
        handle_ = 0;
        return false;
    }
    // Leaves no buffer bound, since OpenGL would read a later client address as an offset into it.
    api->BindBuffer(target, 0);
    return true;
}

// Kept non-virtual so that the destructor can share it with DeleteBuffer. Zeroing the handle makes
// a second call do nothing.
void KyrSmartDataContainer::ReleaseBuffer() {
    if (buffer_kind_ != NONE && g_buffer_api && handle_ != 0) {
        g_buffer_api->DeleteBuffer(handle_);
        handle_ = 0;
    }
}

void KyrSmartDataContainer::DeleteBuffer() { ReleaseBuffer(); }

void KyrSmartDataContainer::Bind() {
    if (buffer_kind_ == NONE || !g_buffer_api) return;
    g_buffer_api->BindBuffer(GetTarget(), handle_);
    if (buffer_kind_ == DYNAMIC)
        g_buffer_api->UploadBuffer(GetTarget(), static_cast<size_t>(GetByteSize()), GetData(), kStreamDraw);
}

void KyrSmartDataContainer::Unbind() {
    if (buffer_kind_ == NONE || !g_buffer_api) return;
    g_buffer_api->BindBuffer(GetTarget(), 0);
}

uint32_t KyrSmartDataContainer::GetHandle() const { return handle_; }

const void* KyrSmartDataContainer::GetDrawPointer() const { return handle_ ? nullptr : GetData(); }

std::unique_ptr<KyrStringTree> KyrSmartDataContainer::BuildContainerTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrSmartDataContainer&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrSmartDataContainerType, object));
    static const char* const kKinds[] = {"NONE", "STATIC", "DYNAMIC"};
    const int32_t kind = self.buffer_kind_;
    // SetBufferKind accepts any integer, so the range is checked before indexing the names; a kind
    // of 7 is printed as a number.
    tree->Append(kind >= 0 && kind <= 2 ? TreeLine("VBO type =", std::string(kKinds[kind])) : TreeLine("VBO type =", kind));
    tree->Append(TreeLineUnsigned("VBO handle =", self.handle_));
    tree->AppendChild(self.KyrObject::BuildStringTree(false));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrSmartDataContainer::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildContainerTree, kKyrSmartDataContainerType);
}

// ---- The element kinds ----

template <class Element>
void KyrSmartArrayDataContainer<Element>::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrObject::Load(stream, link);
    const int32_t count = stream.ReadCount(size_t{kElementSize});
    // Sized in full first, so the loop fills existing elements and replaces whatever the container
    // held.
    elements_.resize(static_cast<size_t>(count));
    for (Element& element : elements_) ReadElement(stream, element);
}

template <class Element>
void KyrSmartArrayDataContainer<Element>::Save(KyrStream& stream) {
    KyrObject::Save(stream);
    stream.WriteInt(GetQuantity());
    // Every element kind is a run of 32-bit words: written as one block.
    static_assert(sizeof(Element) % 4 == 0);
    // The length is in words, not bytes: 10 elements of 12 bytes give 10 * 3 = 30 words.
    stream.WriteWords(elements_.data(), elements_.size() * (sizeof(Element) / 4));
}

template <class Element>
int32_t KyrSmartArrayDataContainer<Element>::DiskUsed() const {
    // The 4 bytes are the element count, so 10 elements of 12 bytes add 124 to the base size.
    return KyrObject::DiskUsed() + 4 + GetByteSize();
}

template <class Element>
int32_t KyrSmartArrayDataContainer<Element>::MemoryUsed() const {
    return KyrObject::MemoryUsed() + static_cast<int32_t>(sizeof(*this) - sizeof(KyrObject)) +
           static_cast<int32_t>(elements_.capacity()) * kElementSize;
}

namespace {

template <class Element>
std::unique_ptr<KyrStringTree> BuildElementsTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrSmartArrayDataContainer<Element>&>(object);
    // Uses the object's run-time type, as this one function serves the four element kinds.
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(object.GetType(), object));
    tree->Append(TreeLine("quantity =", self.GetQuantity()));
    // The qualified call bypasses virtual dispatch, which would otherwise lead back to the
    // template's own override.
    tree->AppendChild(self.KyrSmartDataContainer::BuildStringTree(false));
    auto elements = std::make_unique<KyrStringTree>("elements");
    for (size_t i = 0; i < self.Elements().size(); ++i)
        elements->Append(string_printf("%zu: ", i) + FormatElement(self.Elements()[i]));
    tree->AppendChild(std::move(elements));
    return tree;
}

}  // namespace

template <class Element>
std::unique_ptr<KyrStringTree> KyrSmartArrayDataContainer<Element>::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildElementsTree<Element>, GetType());
}

// The member templates are defined in this source file, so each element type has to be
// instantiated here, after those definitions. A new kind also needs ReadElement and FormatElement
// overloads.
template class KyrSmartArrayDataContainer<uint32_t>;
template class KyrSmartArrayDataContainer<KyrVector2f>;
template class KyrSmartArrayDataContainer<KyrVector3f>;
template class KyrSmartArrayDataContainer<KyrColorRGB>;

}  // namespace vistrada
