/*
 * Holds the out-of-line parts of the renderer base: checked storage of the lightmap index in one
 * byte, and the hash of the custom property values.
 */
#include "Runtime/Camera/BaseRenderer.h"

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/MurmurHash.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

BaseRenderer::BaseRenderer(RendererType type) : m_LightmapTilingOffset(1.0f, 1.0f, 0.0f, 0.0f), m_RendererType(type)
{
}

void BaseRenderer::SetLightmapIndexInt(int index)
{
    // Must come before the range test, which would report -1 as an error.
    if (index == -1)
    {
        m_LightmapIndex = kLightmapIndexNone;
        return;
    }
    // The unsigned cast catches negatives too: -2 becomes 4294967294.
    if (unsigned(index) > 255u)
    {
        m_LightmapIndex = kLightmapIndexNone;
        LogMessage("Lightmap index must be less than 256", 0, "", 46, kModeError);
        return;
    }
    m_LightmapIndex = uint8_t(index);
}

void BaseRenderer::ComputeCustomPropertiesHash()
{
    if (!m_CustomProperties)
    {
        m_CustomPropertiesHash = 0;
        return;
    }
    const dynamic_array<float>& values = m_CustomProperties->GetValues();
    m_CustomPropertiesHash = MurmurHash2A(values.data(), values.size() * sizeof(float), 0x9747b28c);
}
