/*
 * Draws off screen into a framebuffer object and, with flags 1, copies the result into a second
 * texture. set_device() must come before init(), which builds the GL objects; then activate()
 * directs drawing here, flush() refreshes the copy and bind_texture() selects it for effects. The
 * viewport's dimension is the one record of the buffer's size, and the later calls read it from
 * there.
 */
#include "device/opengl_buffer.h"

#include <epoxy/gl.h>

#include "device/gl_error.h"
#include "device/opengl_device.h"
#include "device/opengl_viewport.h"

namespace vistrada {

namespace {

// The owner value serves as the buffer's state: 1 until init() succeeds and again after a release,
// 0 while it can be used.
constexpr uint32_t kNotUsable = 1;
constexpr uint32_t kUsable = 0;

bool has_framebuffer_objects() {
    return epoxy_gl_version() >= 30 || epoxy_has_gl_extension("GL_ARB_framebuffer_object");
}

void unbind_textures() {
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_1D, 0);
}

}  // namespace

OpenGLBufferC::OpenGLBufferC() : viewport_(new OpenGLViewportC()) { set_owner(kNotUsable); }

OpenGLBufferC::~OpenGLBufferC() {
    // Deletes the GL objects and takes the buffer off its device's list, so the device keeps no
    // pointer to it.
    set_device(nullptr);
    release_object(viewport_);
}

DeviceInterface* OpenGLBufferC::query_interface(SuperClassId id) {
    return id == super_class::kViewport ? viewport_ : nullptr;
}

// Leaving a device releases the GL objects made in its context.
void OpenGLBufferC::set_device(DeviceDriver* device) {
    if (device == device_) return;
    // Must run while device_ is still the old device, whose context the deletes need.
    release_gl_objects();
    if (auto* opengl = dynamic_cast<OpenGLDeviceC*>(device_)) opengl->forget_buffer(this);
    device_ = device;
}

void OpenGLBufferC::release_gl_objects() {
    if (framebuffer_ || colour_texture_ || depth_stencil_ || copy_texture_) {
        if (device_) device_->activate();
        if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
        if (depth_stencil_) glDeleteRenderbuffers(1, &depth_stencil_);
        if (colour_texture_) glDeleteTextures(1, &colour_texture_);
        if (copy_texture_) glDeleteTextures(1, &copy_texture_);
    }
    // Zeroed names make a second release skip the deletes and make activate(), flush() and
    // read_pixels() return early.
    framebuffer_ = colour_texture_ = depth_stencil_ = copy_texture_ = 0;
    set_owner(kNotUsable);
}

// The names go straight into the members, so release_gl_objects() can delete them even when the
// framebuffer turns out incomplete.
bool OpenGLBufferC::create_framebuffer(int width, int height) {
    glGenTextures(1, &colour_texture_);
    glBindTexture(GL_TEXTURE_2D, colour_texture_);
    // GL's default minifying filter expects mipmaps; this texture has one level, which would leave
    // it incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &depth_stencil_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_stencil_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_texture_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_stencil_);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete;
}

bool OpenGLBufferC::init(uint32_t flags, int width, int height) {
    set_owner(kNotUsable);
    if (!device_) return false;
    release_gl_objects();
    device_->activate();
    if (!has_framebuffer_objects() || width <= 0 || height <= 0) return false;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    if (width > largest || height > largest) return false;
    if (!create_framebuffer(width, height)) return false;

    viewport_->set_dimension(0, 0, width, height);
    // Effects draw with this copy, not with the colour attachment: GL leaves sampling a texture
    // undefined while it is also being drawn into.
    if (flags == 1) {
        unbind_textures();
        glGenTextures(1, &copy_texture_);
        glBindTexture(GL_TEXTURE_2D, copy_texture_);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        // Only allocates storage: with null data the GL_RGB and GL_FLOAT arguments describe no
        // pixels. flush() fills it.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGB, GL_FLOAT, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    report_gl_error("OpenGLBufferC::init() [done]");
    flags_ = flags;
    set_owner(kUsable);
    return true;
}

// Does not make a context current, so the device's context must be current already.
void OpenGLBufferC::activate() {
    if (!framebuffer_) return;
    unbind_textures();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, viewport_->get_width(), viewport_->get_height());
    viewport_->activate();
}

void OpenGLBufferC::flush() {
    if (!framebuffer_) return;
    glFlush();
    if (flags_ != 1 || !copy_texture_) return;
    // Copy from this buffer whichever framebuffer is bound for drawing.
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindTexture(GL_TEXTURE_2D, copy_texture_);
    report_gl_error("OpenGLBufferC::flush() [bind]");
    // The rectangle comes from the viewport, so its size must still fit the storage allocated in
    // init().
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, viewport_->get_width(), viewport_->get_height());
    report_gl_error("OpenGLBufferC::flush() [copy]");
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
}

void OpenGLBufferC::bind_texture(DeviceDriver* device) {
    if (!device || !(device->get_class_id() == class_ids::kOpenGLDevice) || !copy_texture_) return;
    // Reports errors left by earlier calls first, so that the next report covers the bind alone.
    report_gl_error("OpenGLBufferC::bind_texture [has tex ID]");
    glBindTexture(GL_TEXTURE_2D, copy_texture_);
    report_gl_error("OpenGLBufferC::bind_texture [bind]");
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

// Writes tightly packed rows, bottom row first, and the caller provides the room: at 640 x 480,
// 921600 bytes for RGB and 1228800 for depth, which takes a 4-byte float per pixel. An unknown
// kind leaves the destination untouched.
void OpenGLBufferC::read_pixels(int kind, void* destination) {
    if (!framebuffer_ || !destination) return;
    GLenum format, type;
    switch (kind) {
    case kReadRgb: format = GL_RGB, type = GL_UNSIGNED_BYTE; break;
    case kReadRgba: format = GL_RGBA, type = GL_UNSIGNED_BYTE; break;
    case kReadAlpha: format = GL_ALPHA, type = GL_UNSIGNED_BYTE; break;
    case kReadDepth: format = GL_DEPTH_COMPONENT, type = GL_FLOAT; break;
    case kReadStencil: format = GL_STENCIL_INDEX, type = GL_UNSIGNED_BYTE; break;
    default: return;
    }
    GLint previous_framebuffer = 0, previous_read_buffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous_framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    // The read buffer is a setting of each framebuffer, so it is queried after the bind and
    // restored before the old binding returns.
    glGetIntegerv(GL_READ_BUFFER, &previous_read_buffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_SWAP_BYTES, 0);
    glPixelStorei(GL_PACK_LSB_FIRST, 0);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    // With GL's default alignment of 4, a row of 5 RGB pixels would take 16 bytes instead of 15.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, viewport_->get_width(), viewport_->get_height(), format, type, destination);
    glPopClientAttrib();
    glReadBuffer(GLenum(previous_read_buffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous_framebuffer));
}

}  // namespace vistrada
