#include "Runtime/Serialize/ResourceImage.h"

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"

ResourceImage::ResourceImage(const std::string& path, bool streamed) : m_PathName(path)
{
    if (streamed)
        return;
    m_Size = GetFileLength(path);
    m_Data = static_cast<UInt8*>(KAVIO_MALLOC(kMemResource, m_Size ? m_Size : 1));
    if (m_Size > 0 && !ReadFileRange(path, m_Data, 0, int(m_Size)))
        ErrorString("Resource image couldn't be loaded completely");
}

ResourceImage::~ResourceImage()
{
    if (m_Data)
        KAVIO_FREE(kMemResource, m_Data);
}
