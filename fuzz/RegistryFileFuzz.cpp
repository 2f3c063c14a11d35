// The registry file reader on arbitrary bytes: never crashes, and what it
// keeps writes back to a file that reads again without problems to the same
// contents.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "PlatformLayers/Windows/RegistryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string problems;
    RegistryContents first = ParseRegistryFile(std::string(reinterpret_cast<const char*>(data), size), problems);
    std::string written = SerializeRegistryFile(first);
    std::string again;
    RegistryContents second = ParseRegistryFile(written, again);
    if (!again.empty() || SerializeRegistryFile(second) != written)
        std::abort();
    return 0;
}
