/* GLFunctions: the process-wide entry points of OpenGL and EGL through which every call of the
 * OpenGL back end goes. The engine library links neither library: GLWrapper fills the EGL
 * table and the OpenGL 1.1 entries from the libraries it opens, GLExt the newer entries
 * through eglGetProcAddress once a context is current.
 *
 * Each entry is named after the function it holds and has that function's type, so a call
 * reads as the OpenGL call it is: gl.glBindTexture(GL_TEXTURE_2D, texture). The lists give the
 * order in which the entries are resolved.
 *
 * Rules of use:
 * - Include this header from the back end's .cpp files only (and its tests): it brings in the
 *   system's OpenGL and EGL headers, which no other header of the engine may.
 * - Main thread only; one context at a time.
 * - An entry of the newer list may be null: callers test the capability, not the pointer.
 * - Tests may write the tables (fake entries that record their calls) and must put back what
 *   they found.
 */

#pragma once

// The prototypes only give each entry its type (through decltype); nothing calls or links them.
// EGL's native types are plain integers and pointers here, without Xlib's macros.
#define GL_GLEXT_PROTOTYPES 1
#define EGL_NO_X11 1
#include <EGL/egl.h>
#include <GL/glcorearb.h>

// clang-format off
#define VELORIN_EGL_FUNCTIONS(F) \
    F(eglGetPlatformDisplay) F(eglInitialize) F(eglTerminate) F(eglBindAPI) F(eglChooseConfig) \
    F(eglGetConfigAttrib) F(eglCreateContext) F(eglDestroyContext) F(eglCreateWindowSurface) \
    F(eglCreatePbufferSurface) F(eglDestroySurface) F(eglMakeCurrent) F(eglSwapBuffers) \
    F(eglSwapInterval) F(eglGetProcAddress) F(eglGetError)

#define VELORIN_GL_WRAPPER_FUNCTIONS(F) \
    F(glCullFace) F(glFrontFace) F(glHint) F(glLineWidth) F(glPointSize) F(glPolygonMode) \
    F(glScissor) F(glTexParameterf) F(glTexParameterfv) F(glTexParameteri) F(glTexParameteriv) \
    F(glTexImage1D) F(glTexImage2D) F(glDrawBuffer) F(glClear) F(glClearColor) \
    F(glClearStencil) F(glClearDepth) F(glStencilMask) F(glColorMask) F(glDepthMask) \
    F(glDisable) F(glEnable) F(glFinish) F(glFlush) F(glBlendFunc) F(glLogicOp) \
    F(glStencilFunc) F(glStencilOp) F(glDepthFunc) F(glPixelStoref) F(glPixelStorei) \
    F(glReadBuffer) F(glReadPixels) F(glGetBooleanv) F(glGetDoublev) F(glGetError) \
    F(glGetFloatv) F(glGetIntegerv) F(glGetString) F(glGetTexImage) F(glGetTexParameterfv) \
    F(glGetTexParameteriv) F(glGetTexLevelParameterfv) F(glGetTexLevelParameteriv) \
    F(glIsEnabled) F(glDepthRange) F(glViewport) F(glDrawArrays) F(glDrawElements) \
    F(glGetPointerv) F(glPolygonOffset) F(glCopyTexImage1D) F(glCopyTexImage2D) \
    F(glCopyTexSubImage1D) F(glCopyTexSubImage2D) F(glTexSubImage1D) F(glTexSubImage2D) \
    F(glBindTexture) F(glDeleteTextures) F(glGenTextures) F(glIsTexture)

#define VELORIN_GL_EXT_FUNCTIONS(F) \
    F(glBlendColor) F(glBlendEquation) F(glDrawRangeElements) F(glTexImage3D) \
    F(glTexSubImage3D) F(glCopyTexSubImage3D) F(glActiveTexture) F(glSampleCoverage) \
    F(glCompressedTexImage3D) F(glCompressedTexImage2D) F(glCompressedTexImage1D) \
    F(glCompressedTexSubImage3D) F(glCompressedTexSubImage2D) F(glCompressedTexSubImage1D) \
    F(glGetCompressedTexImage) F(glBlendFuncSeparate) F(glMultiDrawArrays) \
    F(glMultiDrawElements) F(glPointParameterf) F(glPointParameterfv) F(glPointParameteri) \
    F(glPointParameteriv) F(glGenQueries) F(glDeleteQueries) F(glIsQuery) F(glBeginQuery) \
    F(glEndQuery) F(glGetQueryiv) F(glGetQueryObjectiv) F(glGetQueryObjectuiv) F(glBindBuffer) \
    F(glDeleteBuffers) F(glGenBuffers) F(glIsBuffer) F(glBufferData) F(glBufferSubData) \
    F(glGetBufferSubData) F(glMapBuffer) F(glUnmapBuffer) F(glGetBufferParameteriv) \
    F(glGetBufferPointerv) F(glBlendEquationSeparate) F(glDrawBuffers) F(glStencilOpSeparate) \
    F(glStencilFuncSeparate) F(glStencilMaskSeparate) F(glAttachShader) F(glBindAttribLocation) \
    F(glCompileShader) F(glCreateProgram) F(glCreateShader) F(glDeleteProgram) \
    F(glDeleteShader) F(glDetachShader) F(glDisableVertexAttribArray) \
    F(glEnableVertexAttribArray) F(glGetActiveAttrib) F(glGetActiveUniform) \
    F(glGetAttachedShaders) F(glGetAttribLocation) F(glGetProgramiv) F(glGetProgramInfoLog) \
    F(glGetShaderiv) F(glGetShaderInfoLog) F(glGetShaderSource) F(glGetUniformLocation) \
    F(glGetUniformfv) F(glGetUniformiv) F(glGetVertexAttribdv) F(glGetVertexAttribfv) \
    F(glGetVertexAttribiv) F(glGetVertexAttribPointerv) F(glIsProgram) F(glIsShader) \
    F(glLinkProgram) F(glShaderSource) F(glUseProgram) F(glUniform1f) F(glUniform2f) \
    F(glUniform3f) F(glUniform4f) F(glUniform1i) F(glUniform2i) F(glUniform3i) F(glUniform4i) \
    F(glUniform1fv) F(glUniform2fv) F(glUniform3fv) F(glUniform4fv) F(glUniform1iv) \
    F(glUniform2iv) F(glUniform3iv) F(glUniform4iv) F(glUniformMatrix2fv) F(glUniformMatrix3fv) \
    F(glUniformMatrix4fv) F(glValidateProgram) F(glVertexAttrib1d) F(glVertexAttrib1dv) \
    F(glVertexAttrib1f) F(glVertexAttrib1fv) F(glVertexAttrib1s) F(glVertexAttrib1sv) \
    F(glVertexAttrib2d) F(glVertexAttrib2dv) F(glVertexAttrib2f) F(glVertexAttrib2fv) \
    F(glVertexAttrib2s) F(glVertexAttrib2sv) F(glVertexAttrib3d) F(glVertexAttrib3dv) \
    F(glVertexAttrib3f) F(glVertexAttrib3fv) F(glVertexAttrib3s) F(glVertexAttrib3sv) \
    F(glVertexAttrib4Nbv) F(glVertexAttrib4Niv) F(glVertexAttrib4Nsv) F(glVertexAttrib4Nub) \
    F(glVertexAttrib4Nubv) F(glVertexAttrib4Nuiv) F(glVertexAttrib4Nusv) F(glVertexAttrib4bv) \
    F(glVertexAttrib4d) F(glVertexAttrib4dv) F(glVertexAttrib4f) F(glVertexAttrib4fv) \
    F(glVertexAttrib4iv) F(glVertexAttrib4s) F(glVertexAttrib4sv) F(glVertexAttrib4ubv) \
    F(glVertexAttrib4uiv) F(glVertexAttrib4usv) F(glVertexAttribPointer) \
    F(glUniformMatrix2x3fv) F(glUniformMatrix3x2fv) F(glUniformMatrix2x4fv) \
    F(glUniformMatrix4x2fv) F(glUniformMatrix3x4fv) F(glUniformMatrix4x3fv) F(glColorMaski) \
    F(glGetBooleani_v) F(glGetIntegeri_v) F(glEnablei) F(glDisablei) F(glIsEnabledi) \
    F(glBeginTransformFeedback) F(glEndTransformFeedback) F(glBindBufferRange) \
    F(glBindBufferBase) F(glTransformFeedbackVaryings) F(glGetTransformFeedbackVarying) \
    F(glClampColor) F(glBeginConditionalRender) F(glEndConditionalRender) \
    F(glVertexAttribIPointer) F(glGetVertexAttribIiv) F(glGetVertexAttribIuiv) \
    F(glVertexAttribI1i) F(glVertexAttribI2i) F(glVertexAttribI3i) F(glVertexAttribI4i) \
    F(glVertexAttribI1ui) F(glVertexAttribI2ui) F(glVertexAttribI3ui) F(glVertexAttribI4ui) \
    F(glVertexAttribI1iv) F(glVertexAttribI2iv) F(glVertexAttribI3iv) F(glVertexAttribI4iv) \
    F(glVertexAttribI1uiv) F(glVertexAttribI2uiv) F(glVertexAttribI3uiv) F(glVertexAttribI4uiv) \
    F(glVertexAttribI4bv) F(glVertexAttribI4sv) F(glVertexAttribI4ubv) F(glVertexAttribI4usv) \
    F(glGetUniformuiv) F(glBindFragDataLocation) F(glGetFragDataLocation) F(glUniform1ui) \
    F(glUniform2ui) F(glUniform3ui) F(glUniform4ui) F(glUniform1uiv) F(glUniform2uiv) \
    F(glUniform3uiv) F(glUniform4uiv) F(glTexParameterIiv) F(glTexParameterIuiv) \
    F(glGetTexParameterIiv) F(glGetTexParameterIuiv) F(glClearBufferiv) F(glClearBufferuiv) \
    F(glClearBufferfv) F(glClearBufferfi) F(glGetStringi) F(glDrawArraysInstanced) \
    F(glDrawElementsInstanced) F(glTexBuffer) F(glPrimitiveRestartIndex) F(glGetInteger64i_v) \
    F(glGetBufferParameteri64v) F(glFramebufferTexture) F(glVertexAttribDivisor) \
    F(glMinSampleShading) F(glBlendEquationi) F(glBlendEquationSeparatei) F(glBlendFunci) \
    F(glBlendFuncSeparatei) F(glIsRenderbuffer) F(glBindRenderbuffer) F(glDeleteRenderbuffers) \
    F(glGenRenderbuffers) F(glRenderbufferStorage) F(glGetRenderbufferParameteriv) \
    F(glIsFramebuffer) F(glBindFramebuffer) F(glDeleteFramebuffers) F(glGenFramebuffers) \
    F(glCheckFramebufferStatus) F(glFramebufferTexture1D) F(glFramebufferTexture2D) \
    F(glFramebufferTexture3D) F(glFramebufferRenderbuffer) \
    F(glGetFramebufferAttachmentParameteriv) F(glGenerateMipmap) F(glBlitFramebuffer) \
    F(glRenderbufferStorageMultisample) F(glFramebufferTextureLayer) F(glMapBufferRange) \
    F(glFlushMappedBufferRange) F(glBindVertexArray) F(glDeleteVertexArrays) \
    F(glGenVertexArrays) F(glIsVertexArray) F(glGetUniformIndices) F(glGetActiveUniformsiv) \
    F(glGetActiveUniformName) F(glGetUniformBlockIndex) F(glGetActiveUniformBlockiv) \
    F(glGetActiveUniformBlockName) F(glUniformBlockBinding) F(glCopyBufferSubData) \
    F(glDrawElementsBaseVertex) F(glDrawRangeElementsBaseVertex) \
    F(glDrawElementsInstancedBaseVertex) F(glMultiDrawElementsBaseVertex) \
    F(glTexImage2DMultisample) F(glTexImage3DMultisample) F(glGetMultisamplefv) \
    F(glSampleMaski) F(glPatchParameteri) F(glPatchParameterfv) F(glDebugMessageControlARB) \
    F(glDebugMessageInsertARB) F(glDebugMessageCallbackARB) F(glGetDebugMessageLogARB) \
    F(glDispatchCompute) F(glDispatchComputeIndirect)
// clang-format on

#define VELORIN_FUNCTION_ENTRY(name) decltype(&::name) name = nullptr;

// The window-system functions of libEGL.so.1, in place of the wgl ones.
struct EGLFunctions {
    VELORIN_EGL_FUNCTIONS(VELORIN_FUNCTION_ENTRY)
};

// OpenGL 1.1 from libOpenGL.so.0, then everything newer from the current context.
struct GLFunctions {
    VELORIN_GL_WRAPPER_FUNCTIONS(VELORIN_FUNCTION_ENTRY)
    VELORIN_GL_EXT_FUNCTIONS(VELORIN_FUNCTION_ENTRY)
};

#undef VELORIN_FUNCTION_ENTRY

extern EGLFunctions egl;
extern GLFunctions gl;
