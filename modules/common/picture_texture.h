// Pictures the modules draw in memory each frame (a plasma, a video frame)
// reach GL through one texture per object: made on the first upload, or
// again when the share group it belonged to has gone, and refilled in place
// after that.
#pragma once

#include <epoxy/gl.h>

#include "device/gl_share_group.h"

namespace vistrada::modules {

// Uploads a width x height picture of tightly packed rows (`format` GL_RGB or
// GL_RGBA, one byte per channel) into `texture`, which it leaves bound to
// GL_TEXTURE_2D. A new texture gets linear filtering and `wrap` on both axes.
// The pixel-store state is left as it was. True when the texture was made now.
inline bool upload_picture_texture(GLuint& texture, GlShareGroup& share_group, int width, int height, GLenum format,
                                   const void* pixels, GLint wrap) {
    if (!share_group.holds()) texture = 0;  // gone with the windows that had it
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    const bool make = !texture;
    if (make) {
        glGenTextures(1, &texture);
        share_group.made();
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    } else {
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, GL_UNSIGNED_BYTE, pixels);
    }
    glPopClientAttrib();
    return make;
}

}  // namespace vistrada::modules
