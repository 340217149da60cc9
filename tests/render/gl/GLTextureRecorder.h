/* The texture entries of the recording driver, on top of GLRecorder's: each call is recorded as
 * GLRecorder records (pixel pointers as 1 when given, 0 for none), glGenTextures hands out the
 * names 0x100 on in order and adds them to the driver's live textures; glGetTexImage reads
 * nothing.
 *
 * Rules of use: install after GLExt::init (which would resolve the newer entries again), inside
 * a GLRecorderScope, which puts the tables back.
 */

#pragma once

#include "tests/render/gl/GLRecorder.h"

namespace GLRecorder {

inline GLuint next_texture = 0x100;

inline int given(const void *pixels) {
    return pixels != nullptr;
}

inline void installTextures() {
    next_texture = 0x100;
    gl.glGenTextures = [](GLsizei, GLuint *names) {
        names[0] = next_texture++;
        driver.textures.insert(names[0]);
        record("glGenTextures", names[0]);
    };
    gl.glPixelStorei = [](GLenum name, GLint value) { record("glPixelStorei", name, value); };
    gl.glTexParameteri = [](GLenum target, GLenum name, GLint value) {
        record("glTexParameteri", target, name, value);
    };
    gl.glTexParameterf = [](GLenum target, GLenum name, GLfloat value) {
        record("glTexParameterf", target, name, value);
    };
    gl.glTexParameterfv = [](GLenum target, GLenum name, const GLfloat *value) {
        record("glTexParameterfv", target, name, value[0], value[1], value[2], value[3]);
    };
    gl.glTexImage2D = [](GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint,
                         GLenum format, GLenum type, const void *pixels) {
        record("glTexImage2D", target, level, internal, w, h, format, type, given(pixels));
    };
    gl.glTexImage3D = [](GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h,
                         GLsizei d, GLint, GLenum format, GLenum type, const void *pixels) {
        record("glTexImage3D", target, level, internal, w, h, d, format, type, given(pixels));
    };
    gl.glCompressedTexImage2D = [](GLenum target, GLint level, GLenum internal, GLsizei w,
                                   GLsizei h, GLint, GLsizei size, const void *pixels) {
        record("glCompressedTexImage2D", target, level, internal, w, h, size, given(pixels));
    };
    gl.glCompressedTexImage3D = [](GLenum target, GLint level, GLenum internal, GLsizei w,
                                   GLsizei h, GLsizei d, GLint, GLsizei size, const void *pixels) {
        record("glCompressedTexImage3D", target, level, internal, w, h, d, size, given(pixels));
    };
    gl.glTexImage2DMultisample = [](GLenum target, GLsizei samples, GLenum internal, GLsizei w,
                                    GLsizei h, GLboolean fixed) {
        record("glTexImage2DMultisample", target, samples, internal, w, h, fixed);
    };
    gl.glTexImage3DMultisample = [](GLenum target, GLsizei samples, GLenum internal, GLsizei w,
                                    GLsizei h, GLsizei d, GLboolean fixed) {
        record("glTexImage3DMultisample", target, samples, internal, w, h, d, fixed);
    };
    gl.glGenerateMipmap = [](GLenum target) { record("glGenerateMipmap", target); };
    gl.glGetTexImage = [](GLenum target, GLint level, GLenum format, GLenum type, void *) {
        record("glGetTexImage", target, level, format, type);
    };
    gl.glCopyTexSubImage2D = [](GLenum target, GLint level, GLint x, GLint y, GLint x0, GLint y0,
                                GLsizei w, GLsizei h) {
        record("glCopyTexSubImage2D", target, level, x, y, x0, y0, w, h);
    };
}

} // namespace GLRecorder
