#pragma once

// The companion data file of a serialized file (".resG", ".res" or ".resS").
// A non-streamed image holds the whole file in one allocation (label
// Resource); a streamed image keeps only its path, for data read later.

#include <string>

#include "Runtime/Serialize/SerializationTypes.h"

class ResourceImage
{
public:
    ResourceImage(const std::string& path, bool streamed);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    UInt8* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }
    const std::string& GetPathName() const { return m_PathName; }

private:
    UInt8* m_Data = nullptr;
    size_t m_Size = 0;
    std::string m_PathName;
};

// The resource-image slots of a serialized file.
enum ResourceImageSlot
{
    kResourceImageGPU = 0,      // ".resG"
    kResourceImageResource = 1, // ".res"
    kResourceImageStreamed = 2, // ".resS"
    kResourceImageCount = 3
};
