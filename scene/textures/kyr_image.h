// KyrImage: an image of the hosting framework, named by the scene.
//
// An image carries no pixels: its name names a file of the document (an image
// importer's file), which binding resolves, and its record is the KyrObject
// record alone. Every image is host-linked. Images with a name are entered in
// one process-wide catalogue from name to image (the last image given a name
// holds it); renaming goes through KyrImage::SetName.
//
// Publishing gives the image a framework file parameter labelled "Image",
// kept by the host under the key (the image's ID, kParamID); drawing binds the
// file that parameter holds at the image's current frame, so the composition
// can animate which picture a scene shows.
#pragma once

#include "scene/core/kyr_object.h"

namespace vistrada {

class DeviceDriver;
class Parameter;
struct HostImagePixels;

KYR_DECLARE_TYPE(KyrImage);

class KyrImage : public KyrObject {
public:
    // Pixel formats of the debug text; a host-linked image is RGB888.
    enum Format : int32_t { RGBA4444 = 1, RGB888 = 2, RGBA5551 = 3, RGBA8888 = 4 };
    // The param ID of the published parameter.
    static constexpr int32_t kParamID = 0;
    // What BindForDrawing reports besides 0.
    static constexpr int32_t kNotHostLinked = 1;
    static constexpr int32_t kNoFile = 2;

    KyrImage();
    explicit KyrImage(const char* name);
    ~KyrImage() override;

    static const KyrTypeRecord& ClassType() { return kKyrImageType; }

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrImageType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    // Resolves the name to a file of an image importer (super-class
    // 0x2000001, any class); none when not found. Reports 0.
    int32_t BindHost(HostContext* context) override;

    // ---- Names ----
    // Sets the name and keeps the catalogue up to date.
    void SetName(const char* name);
    // The image the catalogue holds under the name, or none.
    static KyrImage* FindImage(const char* name);

    // ---- Host ----
    // Creates the "Image" parameter (the bound file as its value) and hands
    // it to the host's gizmo of `gizmo_key`. Reports 0.
    int32_t Publish(HostContext* context, int32_t gizmo_key);
    // The controllers, then the current frame: the framework time of `time`.
    void UpdateTime(float time);
    // Binds the framework image of the current frame on the device: 0, or
    // kNotHostLinked, or kNoFile when the host has no parameter for the image
    // or the parameter no image file at this frame.
    int32_t BindForDrawing(DeviceDriver* device, uint32_t flags);

    int32_t GetCurrentFrame() const { return current_frame_; }
    void SetCurrentFrame(int32_t frame) { current_frame_ = frame; }
    FileHandle* GetFile() const { return file_; }
    void SetFile(FileHandle* file) { file_ = file; }
    // The published parameter in the current host context, or none.
    Parameter* FindParameter() const;
    // The file of the framework image of the current frame: the published
    // parameter's, else the bound file.
    FileHandle* GetFrameworkFile() const;
    // The pixels of the framework image of the current frame; false when
    // there is none or the host does not give them.
    bool GetFrameworkPixels(HostImagePixels& pixels) const;
    int32_t GetFormat() const;
    int32_t GetWidth() const;
    int32_t GetHeight() const;

    static std::unique_ptr<KyrStringTree> BuildImageTree(const KyrObject& object);

private:
    void EnterCatalogue();
    void LeaveCatalogue();

    int32_t current_frame_ = 0;
    FileHandle* file_ = nullptr;
};

}  // namespace vistrada
