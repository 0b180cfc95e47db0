#include "GLHooks.h"

#include "platform/linux/GL.h"

namespace e2d_bench {

namespace {

void(GL_APIENTRY* s_realBufferData)(GLenum, GLsizeiptr, const void*, GLenum) = nullptr;
void(GL_APIENTRY* s_realBufferSubData)(GLenum, GLintptr, GLsizeiptr, const void*) = nullptr;
void(GL_APIENTRY* s_realDrawElements)(GLenum, GLsizei, GLenum, const void*) = nullptr;
std::uint64_t s_uploadedBytes = 0;

void GL_APIENTRY skippedDrawElements(GLenum, GLsizei, GLenum, const void*) {}

void GL_APIENTRY countingBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    if (target == GL_ARRAY_BUFFER)
        s_uploadedBytes += static_cast<std::uint64_t>(size);
    s_realBufferData(target, size, data, usage);
}

void GL_APIENTRY countingBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size,
                                       const void* data)
{
    if (target == GL_ARRAY_BUFFER)
        s_uploadedBytes += static_cast<std::uint64_t>(size);
    s_realBufferSubData(target, offset, size, data);
}

} // namespace

GLHooks::GLHooks(bool skipDraws)
{
    s_realBufferData = e2d::gl::entries.BufferData;
    s_realBufferSubData = e2d::gl::entries.BufferSubData;
    s_realDrawElements = e2d::gl::entries.DrawElements;
    e2d::gl::entries.BufferData = &countingBufferData;
    e2d::gl::entries.BufferSubData = &countingBufferSubData;
    if (skipDraws)
        e2d::gl::entries.DrawElements = &skippedDrawElements;
}

GLHooks::~GLHooks()
{
    e2d::gl::entries.BufferData = s_realBufferData;
    e2d::gl::entries.BufferSubData = s_realBufferSubData;
    e2d::gl::entries.DrawElements = s_realDrawElements;
}

std::uint64_t GLHooks::uploadedBytes()
{
    return s_uploadedBytes;
}

void GLHooks::resetUploadedBytes()
{
    s_uploadedBytes = 0;
}

} // namespace e2d_bench
