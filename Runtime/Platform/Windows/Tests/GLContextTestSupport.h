#pragma once

// What the OpenGL context tests share: the few OpenGL functions they call,
// resolved like the device resolves them, and the check that a texture made
// in the master context is read back in two window contexts.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PlatformLayers/Windows/WGL.h"
#include "Runtime/Core/Utilities/ErrorDetails.h"
#include "Runtime/Platform/Windows/GLContext.h"

// The few OpenGL functions the test calls, resolved like the device does.
struct GL
{
    typedef void (*GenTextures)(int, unsigned*);
    typedef void (*BindTexture)(unsigned, unsigned);
    typedef void (*TexImage2D)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*);
    typedef void (*GetTexImage)(unsigned, int, unsigned, unsigned, void*);
    typedef void (*Finish)();
    typedef unsigned (*GetError)();
    GenTextures genTextures = reinterpret_cast<GenTextures>(wglGetProcAddress("glGenTextures"));
    BindTexture bindTexture = reinterpret_cast<BindTexture>(wglGetProcAddress("glBindTexture"));
    TexImage2D texImage2D = reinterpret_cast<TexImage2D>(wglGetProcAddress("glTexImage2D"));
    GetTexImage getTexImage = reinterpret_cast<GetTexImage>(wglGetProcAddress("glGetTexImage"));
    Finish finish = reinterpret_cast<Finish>(wglGetProcAddress("glFinish"));
    GetError getError = reinterpret_cast<GetError>(wglGetProcAddress("glGetError"));
};
const unsigned kTexture2D = 0x0DE1, kRGBA = 0x1908, kUnsignedByte = 0x1401;

// Call with the master context made and current.
inline void ExpectTwoWindowContextsShareATexture(HWND first, HWND second)
{
    int actual = -1;
    GLContext* firstContext = CreateContextForWindow(first, 64, 48, 0, &actual);
    ASSERT_NE(firstContext, nullptr) << GetCollectedErrorDetails();
    EXPECT_EQ(GetCurrentGLContext(), firstContext);
    GLContext* secondContext = CreateContextForWindow(second, 32, 32, 0, &actual);
    ASSERT_NE(secondContext, nullptr) << GetCollectedErrorDetails();
    EXPECT_EQ(GetGLContexts().size(), 3u);
    EXPECT_NE(firstContext->rc, secondContext->rc);

    GL gl;
    ASSERT_TRUE(gl.genTextures && gl.bindTexture && gl.texImage2D && gl.getTexImage && gl.finish);
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 40};
    ASSERT_TRUE(ActivateGLContext(GetMasterGLContext()));
    unsigned texture = 0;
    gl.genTextures(1, &texture);
    gl.bindTexture(kTexture2D, texture);
    gl.texImage2D(kTexture2D, 0, int(kRGBA), 2, 2, 0, kRGBA, kUnsignedByte, texels);
    gl.finish();
    EXPECT_EQ(gl.getError(), 0u);

    for (GLContext* context : {firstContext, secondContext})
    {
        ASSERT_TRUE(ActivateGLContext(context));
        std::vector<uint8_t> read(16, 0);
        gl.bindTexture(kTexture2D, texture);
        gl.getTexImage(kTexture2D, 0, kRGBA, kUnsignedByte, read.data());
        EXPECT_EQ(gl.getError(), 0u);
        EXPECT_EQ(read, std::vector<uint8_t>(texels, texels + 16));
    }
}
