/*
 * Passes the scene core's buffer and indexed-draw calls straight to OpenGL. GlVertexBufferApi and
 * GlEffectDrawApi each hand out one shared object, made on the first call and kept until the
 * program ends, so callers may keep the reference but must not delete it.
 */
#include "scene_player/gl_scene_apis.h"

#include <epoxy/gl.h>

#include "scene_player/gl_effect_draws.h"

namespace vistrada {

namespace {

class GlBuffers final : public KyrVertexBufferApi {
public:
    uint32_t GenerateBuffer() override {
        GLuint handle = 0;
        glGenBuffers(1, &handle);
        return handle;
    }
    void BindBuffer(uint32_t target, uint32_t handle) override { glBindBuffer(target, handle); }
    void UploadBuffer(uint32_t target, size_t byte_size, const void* data, uint32_t usage) override {
        glBufferData(target, GLsizeiptr(byte_size), data, usage);
    }
    // Reading the error also clears it, so a failure is reported once.
    bool HasError() override { return glGetError() != GL_NO_ERROR; }
    void DeleteBuffer(uint32_t handle) override {
        const GLuint name = handle;
        glDeleteBuffers(1, &name);
    }
};

class GlEffectDraws final : public GlImmediateDraws {
public:
    void DrawElements(uint32_t mode, int32_t count, const void* indices) override {
        glDrawElements(mode, count, GL_UNSIGNED_INT, indices);
    }
};

}  // namespace

KyrVertexBufferApi& GlVertexBufferApi() {
    static GlBuffers buffers;
    return buffers;
}

KyrEffectDrawApi& GlEffectDrawApi() {
    static GlEffectDraws draws;
    return draws;
}

}  // namespace vistrada
