// Every OpenGL ES entry point that the engine calls, as one table filled from the host: `gl.DrawArrays(...)`.
// The engine links no GL library. Rendering thread only.
#pragma once

#define GL_GLES_PROTOTYPES 0
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

// Each row is X(result, name, parameters).
#define CORVANE_GL_COMMON_FUNCTIONS(X)                                                                                 \
    X(void, ActiveTexture, (GLenum))                                                                                   \
    X(void, BindBuffer, (GLenum, GLuint))                                                                              \
    X(void, BindTexture, (GLenum, GLuint))                                                                             \
    X(void, BlendFunc, (GLenum, GLenum))                                                                               \
    X(void, BufferData, (GLenum, GLsizeiptr, const void*, GLenum))                                                     \
    X(void, BufferSubData, (GLenum, GLintptr, GLsizeiptr, const void*))                                                \
    X(void, Clear, (GLbitfield))                                                                                       \
    X(void, ClearColor, (GLfloat, GLfloat, GLfloat, GLfloat))                                                          \
    X(void, ClearDepthf, (GLfloat))                                                                                    \
    X(void, ClearStencil, (GLint))                                                                                     \
    X(void, ColorMask, (GLboolean, GLboolean, GLboolean, GLboolean))                                                   \
    X(void, CompressedTexImage2D, (GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei, const void*))              \
    X(void, CopyTexImage2D, (GLenum, GLint, GLenum, GLint, GLint, GLsizei, GLsizei, GLint))                            \
    X(void, CopyTexSubImage2D, (GLenum, GLint, GLint, GLint, GLint, GLint, GLsizei, GLsizei))                          \
    X(void, CullFace, (GLenum))                                                                                        \
    X(void, DeleteBuffers, (GLsizei, const GLuint*))                                                                   \
    X(void, DeleteTextures, (GLsizei, const GLuint*))                                                                  \
    X(void, DepthFunc, (GLenum))                                                                                       \
    X(void, DepthMask, (GLboolean))                                                                                    \
    X(void, Disable, (GLenum))                                                                                         \
    X(void, DrawArrays, (GLenum, GLint, GLsizei))                                                                      \
    X(void, DrawElements, (GLenum, GLsizei, GLenum, const void*))                                                      \
    X(void, Enable, (GLenum))                                                                                          \
    X(void, Finish, ())                                                                                                \
    X(void, Flush, ())                                                                                                 \
    X(void, GenBuffers, (GLsizei, GLuint*))                                                                            \
    X(void, GenTextures, (GLsizei, GLuint*))                                                                           \
    X(GLenum, GetError, ())                                                                                            \
    X(void, GetFloatv, (GLenum, GLfloat*))                                                                             \
    X(void, GetIntegerv, (GLenum, GLint*))                                                                             \
    X(const GLubyte*, GetString, (GLenum))                                                                             \
    X(void, Hint, (GLenum, GLenum))                                                                                    \
    X(void, PixelStorei, (GLenum, GLint))                                                                              \
    X(void, PolygonOffset, (GLfloat, GLfloat))                                                                         \
    X(void, ReadPixels, (GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*))                                       \
    X(void, StencilFunc, (GLenum, GLint, GLuint))                                                                      \
    X(void, StencilMask, (GLuint))                                                                                     \
    X(void, StencilOp, (GLenum, GLenum, GLenum))                                                                       \
    X(void, TexImage2D, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*))                  \
    X(void, TexParameteri, (GLenum, GLenum, GLint))                                                                    \
    X(void, TexSubImage2D, (GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*))               \
    X(void, Viewport, (GLint, GLint, GLsizei, GLsizei))

// Part of OpenGL ES 2.0, and an extension of 1.1 whose names end in "OES".
#define CORVANE_GL_FRAMEBUFFER_FUNCTIONS(X)                                                                            \
    X(void, BindFramebuffer, (GLenum, GLuint))                                                                         \
    X(void, BindRenderbuffer, (GLenum, GLuint))                                                                        \
    X(GLenum, CheckFramebufferStatus, (GLenum))                                                                        \
    X(void, DeleteFramebuffers, (GLsizei, const GLuint*))                                                              \
    X(void, DeleteRenderbuffers, (GLsizei, const GLuint*))                                                             \
    X(void, FramebufferRenderbuffer, (GLenum, GLenum, GLenum, GLuint))                                                 \
    X(void, FramebufferTexture2D, (GLenum, GLenum, GLenum, GLuint, GLint))                                             \
    X(void, GenFramebuffers, (GLsizei, GLuint*))                                                                       \
    X(void, GenRenderbuffers, (GLsizei, GLuint*))                                                                      \
    X(void, RenderbufferStorage, (GLenum, GLenum, GLsizei, GLsizei))

#define CORVANE_GL_FIXED_FUNCTIONS(X)                                                                                  \
    X(void, AlphaFuncx, (GLenum, GLfixed))                                                                             \
    X(void, ClientActiveTexture, (GLenum))                                                                             \
    X(void, Color4x, (GLfixed, GLfixed, GLfixed, GLfixed))                                                             \
    X(void, ColorPointer, (GLint, GLenum, GLsizei, const void*))                                                       \
    X(void, DisableClientState, (GLenum))                                                                              \
    X(void, EnableClientState, (GLenum))                                                                               \
    X(void, Fogx, (GLenum, GLfixed))                                                                                   \
    X(void, Fogxv, (GLenum, const GLfixed*))                                                                           \
    X(void, LightModelxv, (GLenum, const GLfixed*))                                                                    \
    X(void, Lightx, (GLenum, GLenum, GLfixed))                                                                         \
    X(void, Lightxv, (GLenum, GLenum, const GLfixed*))                                                                 \
    X(void, LineWidthx, (GLfixed))                                                                                     \
    X(void, LoadMatrixf, (const GLfloat*))                                                                             \
    X(void, Materialx, (GLenum, GLenum, GLfixed))                                                                      \
    X(void, Materialxv, (GLenum, GLenum, const GLfixed*))                                                              \
    X(void, MatrixMode, (GLenum))                                                                                      \
    X(void, NormalPointer, (GLenum, GLsizei, const void*))                                                             \
    X(void, ShadeModel, (GLenum))                                                                                      \
    X(void, TexCoordPointer, (GLint, GLenum, GLsizei, const void*))                                                    \
    X(void, TexEnvi, (GLenum, GLenum, GLint))                                                                          \
    X(void, TexEnvxv, (GLenum, GLenum, const GLfixed*))                                                                \
    X(void, VertexPointer, (GLint, GLenum, GLsizei, const void*))

#define CORVANE_GL_PROGRAM_FUNCTIONS(X)                                                                                \
    X(void, AttachShader, (GLuint, GLuint))                                                                            \
    X(void, BindAttribLocation, (GLuint, GLuint, const GLchar*))                                                       \
    X(void, CompileShader, (GLuint))                                                                                   \
    X(GLuint, CreateProgram, ())                                                                                       \
    X(GLuint, CreateShader, (GLenum))                                                                                  \
    X(void, DeleteProgram, (GLuint))                                                                                   \
    X(void, DeleteShader, (GLuint))                                                                                    \
    X(void, DisableVertexAttribArray, (GLuint))                                                                        \
    X(void, EnableVertexAttribArray, (GLuint))                                                                         \
    X(void, GetProgramInfoLog, (GLuint, GLsizei, GLsizei*, GLchar*))                                                   \
    X(void, GetProgramiv, (GLuint, GLenum, GLint*))                                                                    \
    X(void, GetShaderInfoLog, (GLuint, GLsizei, GLsizei*, GLchar*))                                                    \
    X(void, GetShaderiv, (GLuint, GLenum, GLint*))                                                                     \
    X(GLint, GetUniformLocation, (GLuint, const GLchar*))                                                              \
    X(void, LinkProgram, (GLuint))                                                                                     \
    X(void, ShaderSource, (GLuint, GLsizei, const GLchar* const*, const GLint*))                                       \
    X(void, Uniform1i, (GLint, GLint))                                                                                 \
    X(void, Uniform4fv, (GLint, GLsizei, const GLfloat*))                                                              \
    X(void, UseProgram, (GLuint))                                                                                      \
    X(void, VertexAttribPointer, (GLuint, GLint, GLenum, GLboolean, GLsizei, const void*))

namespace Corvane::EngineCore {

enum class DriverType : uint32_t;

struct GLFunctions {
    // Looks up the functions of that API; those of the other become null. False when a required one is missing.
    [[nodiscard]] bool Load(DriverType type);

#define CORVANE_GL_MEMBER(result, name, parameters) result(GL_APIENTRYP name) parameters = nullptr;
    CORVANE_GL_COMMON_FUNCTIONS(CORVANE_GL_MEMBER)
    CORVANE_GL_FRAMEBUFFER_FUNCTIONS(CORVANE_GL_MEMBER)
    CORVANE_GL_FIXED_FUNCTIONS(CORVANE_GL_MEMBER)
    CORVANE_GL_PROGRAM_FUNCTIONS(CORVANE_GL_MEMBER)
#undef CORVANE_GL_MEMBER
};

inline GLFunctions gl;

} // namespace Corvane::EngineCore
