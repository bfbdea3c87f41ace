/*
 * Turns GL error codes into English words and writes them to the debug channel.
 */
#include "device/gl_error.h"

#include <epoxy/gl.h>

#include <string>

#include "platform/debug_output.h"

namespace vistrada {

const char* gl_error_text(unsigned error) {
    switch (error) {
    case GL_NO_ERROR: return "no error";
    case GL_INVALID_ENUM: return "invalid enumerant";
    case GL_INVALID_VALUE: return "invalid value";
    case GL_INVALID_OPERATION: return "invalid operation";
    case GL_STACK_OVERFLOW: return "stack overflow";
    case GL_STACK_UNDERFLOW: return "stack underflow";
    case GL_OUT_OF_MEMORY: return "out of memory";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "invalid framebuffer operation";
    default: return "unknown error";
    }
}

void report_gl_error(const char* where) {
    // glGetError() returns one recorded error and clears it, so an error left by earlier GL calls
    // is reported under this `where` too.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) debug_output(std::string(where) + " " + gl_error_text(error) + "\n");
}

}  // namespace vistrada
