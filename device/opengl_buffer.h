// The OpenGL device's off-screen buffer: a framebuffer object (colour
// texture and depth-stencil renderbuffer) in the device's context, with its
// own viewport and, with flags 1, a copy texture that receives each finished
// drawing so that effects can draw with it.
#pragma once

#include <cstdint>

#include "player/device_driver.h"

namespace vistrada {

class OpenGLViewportC;

class OpenGLBufferC : public GraphicsBuffer {
public:
    OpenGLBufferC();
    ~OpenGLBufferC() override;

    PluginObject* create() override { return new OpenGLBufferC(); }
    SuperClassId get_super_class_id() override { return super_class::kGraphicsBuffer; }
    ClassId get_class_id() override { return class_ids::kOpenGLBuffer; }
    const char* get_class_name() override { return "OpenGLBuffer"; }
    DeviceInterface* query_interface(SuperClassId id) override;

    void set_device(DeviceDriver* device) override;
    bool init(uint32_t flags, int width, int height) override;
    void flush() override;
    void bind_texture(DeviceDriver* device) override;
    void read_pixels(int kind, void* destination) override;
    void activate() override;

    // Not in the slot table.
    uint32_t copy_texture() const { return copy_texture_; }

private:
    void release_gl_objects();
    bool create_framebuffer(int width, int height);

    DeviceDriver* device_ = nullptr;
    OpenGLViewportC* viewport_;
    uint32_t framebuffer_ = 0;
    uint32_t colour_texture_ = 0;
    uint32_t depth_stencil_ = 0;
    uint32_t flags_ = 0;
    uint32_t copy_texture_ = 0;
};

}  // namespace vistrada
