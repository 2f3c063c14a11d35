#pragma once

// Shared pieces of the property tests: a fixture with the null device and
// the shader runtime's globals, and a texture of a chosen dimension and size.

#include <cstring>
#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxTestSupport.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Textures/Texture.h"

// A texture with its dimension, size and sampling values set by the test.
class TestTexture : public Texture
{
public:
    TestTexture(int dimension, int width, int height)
        : Texture(kMemTexture, kCreateObjectDefault), m_Dimension(dimension), m_Width(width), m_Height(height)
    {
        m_TexelSizeX = 1.0f / float(width);
        m_TexelSizeY = 1.0f / float(height);
    }

    int GetDimension() const override { return m_Dimension; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }

    void ChangeUVScale(float x, float y)
    {
        m_UVScaleX = x;
        m_UVScaleY = y;
        NotifyUVScaleChanged();
    }
    void ChangeMipBias(float bias)
    {
        m_TextureSettings.m_MipBias = bias;
        NotifyMipBiasChanged();
    }

private:
    int m_Dimension;
    int m_Width;
    int m_Height;
};

// The null device (the built-in values are its) and the global sheet with
// the default environments, as the shader runtime's start-up makes them.
class ShaderPropertiesTest : public GfxTest
{
protected:
    void SetUp() override
    {
        GfxTest::SetUp();
        SetGfxDevice(CreateNullGfxDevice());
        InitializeShaderPropertyGlobals();
    }

    static ShaderPropertyName Name(const char* name) { return ShaderPropertyName(name); }
    static Vector4f Vector(const PropertySheet& sheet, const char* name) { return *sheet.GetVector(Name(name)); }
    static ::testing::AssertionResult SameVector(const Vector4f& a, const Vector4f& b)
    {
        if (a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") != ("
                                             << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
    }
};
