// Shared, reference-counted vertex data: KyrSmartDataContainer and its four
// element kinds (indices and smoothing groups, texture coordinates, positions
// and normals, vertex colours).
//
// A container can be mirrored into a vertex buffer object of the graphics
// library: buffer kind 0 keeps the data in client memory, 1 uploads it once
// (static), 2 uploads it again at every bind (dynamic, for data that
// controllers deform). Containers below 4096 bytes never get a buffer. The
// graphics calls go through KyrVertexBufferApi, which the OpenGL renderer
// installs when it starts; without it the vertex-buffer extension counts as
// unavailable and everything stays in client memory.
#pragma once

#include <cstddef>
#include <vector>

#include "scene/core/kyr_math.h"
#include "scene/core/kyr_object.h"

namespace vistrada {

// The graphics library's buffer objects, as the containers use them.
class KyrVertexBufferApi {
public:
    virtual ~KyrVertexBufferApi() = default;
    virtual uint32_t GenerateBuffer() = 0;
    virtual void BindBuffer(uint32_t target, uint32_t handle) = 0;
    virtual void UploadBuffer(uint32_t target, size_t byte_size, const void* data, uint32_t usage) = 0;
    // Reads (and clears) the graphics library's error state.
    virtual bool HasError() = 0;
    virtual void DeleteBuffer(uint32_t handle) = 0;
};

KYR_DECLARE_TYPE(KyrSmartDataContainer);

class KyrSmartDataContainer : public KyrObject {
public:
    enum BufferKind : int32_t { NONE = 0, STATIC = 1, DYNAMIC = 2 };
    static constexpr uint32_t kArrayBuffer = 0x8892;         // GL_ARRAY_BUFFER
    static constexpr uint32_t kElementArrayBuffer = 0x8893;  // GL_ELEMENT_ARRAY_BUFFER
    static constexpr uint32_t kStaticDraw = 0x88E4;          // GL_STATIC_DRAW
    static constexpr uint32_t kStreamDraw = 0x88E0;          // GL_STREAM_DRAW
    static constexpr int32_t kMinimumBufferBytes = 4096;

    ~KyrSmartDataContainer() override;

    static const KyrTypeRecord& ClassType() { return kKyrSmartDataContainerType; }
    const KyrTypeRecord& GetType() const override { return kKyrSmartDataContainerType; }
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;

    // ---- Operations added by KyrSmartDataContainer, in slot order ----
    virtual const void* GetData() const = 0;
    virtual int32_t GetByteSize() const = 0;  // quantity × element size
    virtual int32_t GetQuantity() const = 0;
    virtual int32_t GetElementSize() const = 0;
    virtual void SetQuantity(int32_t quantity) = 0;
    // True unless an upload left an error (the buffer is then deleted and
    // the data stays in client memory).
    virtual bool CreateBuffer();
    virtual void DeleteBuffer();
    virtual void Bind();
    virtual void Unbind();
    virtual uint32_t GetHandle() const;
    // Null (offset 0 into the bound buffer) when a buffer exists, else the data.
    virtual const void* GetDrawPointer() const;

    int32_t GetBufferKind() const { return buffer_kind_; }
    void SetBufferKind(int32_t kind) { buffer_kind_ = kind; }
    // GL_ELEMENT_ARRAY_BUFFER for index containers, GL_ARRAY_BUFFER otherwise.
    uint32_t GetTarget() const;

    // The process-wide graphics interface (null: no vertex-buffer extension).
    static void SetVertexBufferApi(KyrVertexBufferApi* api);
    static KyrVertexBufferApi* GetVertexBufferApi();

    static std::unique_ptr<KyrStringTree> BuildContainerTree(const KyrObject& object);

protected:
    KyrSmartDataContainer() = default;
    void ReleaseBuffer();

    int32_t buffer_kind_ = NONE;
    uint32_t handle_ = 0;
};

// One growable array of elements, streamed as a count and the elements.
template <class Element>
class KyrSmartArrayDataContainer : public KyrSmartDataContainer {
public:
    static constexpr int32_t kElementSize = static_cast<int32_t>(sizeof(Element));

    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;

    const void* GetData() const override { return elements_.data(); }
    int32_t GetByteSize() const override { return GetQuantity() * kElementSize; }
    int32_t GetQuantity() const override { return static_cast<int32_t>(elements_.size()); }
    int32_t GetElementSize() const override { return kElementSize; }
    void SetQuantity(int32_t quantity) override { elements_.resize(static_cast<size_t>(quantity < 0 ? 0 : quantity)); }

    std::vector<Element>& Elements() { return elements_; }
    const std::vector<Element>& Elements() const { return elements_; }

protected:
    KyrSmartArrayDataContainer() = default;
    explicit KyrSmartArrayDataContainer(std::vector<Element> elements) : elements_(std::move(elements)) {}

    std::vector<Element> elements_;
};

static_assert(sizeof(KyrVector2f) == 8 && sizeof(KyrVector3f) == 12 && sizeof(KyrColorRGB) == 12);

#define VISTRADA_KYR_CONTAINER(Name, Element)                                            \
    KYR_DECLARE_TYPE(Name);                                                              \
    class Name final : public KyrSmartArrayDataContainer<Element> {                     \
    public:                                                                              \
        Name() = default;                                                                \
        explicit Name(std::vector<Element> elements)                                     \
            : KyrSmartArrayDataContainer<Element>(std::move(elements)) {}                \
        static const KyrTypeRecord& ClassType() { return k##Name##Type; }               \
        const KyrTypeRecord& GetType() const override { return k##Name##Type; }         \
    };

// Vertex indices and smoothing groups.
VISTRADA_KYR_CONTAINER(KyrSmartIntDataContainer, uint32_t)
// Texture coordinates.
VISTRADA_KYR_CONTAINER(KyrSmartVector2fDataContainer, KyrVector2f)
// Positions and normals.
VISTRADA_KYR_CONTAINER(KyrSmartVector3fDataContainer, KyrVector3f)
// Vertex colours.
VISTRADA_KYR_CONTAINER(KyrSmartColorRGBDataContainer, KyrColorRGB)

#undef VISTRADA_KYR_CONTAINER

extern template class KyrSmartArrayDataContainer<uint32_t>;
extern template class KyrSmartArrayDataContainer<KyrVector2f>;
extern template class KyrSmartArrayDataContainer<KyrVector3f>;
extern template class KyrSmartArrayDataContainer<KyrColorRGB>;

}  // namespace vistrada
