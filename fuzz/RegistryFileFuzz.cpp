// The registry file reader on arbitrary bytes: never crashes, and what it
// keeps writes back to a file that reads again without problems to the same
// contents. Then value changes whose names and bytes come from the input go
// through every way a file holds them: appended to the written file, read
// back, folded into a whole file and read again; each value reads back as the
// last change left it, under exactly its name.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "PlatformLayers/Windows/RegistryFile.h"

namespace
{
std::string Lower(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// Pieces of the input: a length byte, then that many bytes.
struct Reader
{
    const uint8_t* data;
    size_t size;
    bool Take(std::string& out)
    {
        if (size == 0)
            return false;
        size_t length = data[0] % 24;
        ++data, --size;
        if (length > size)
            length = size;
        out.assign(reinterpret_cast<const char*>(data), length);
        data += length, size -= length;
        return true;
    }
};

// What the reader must hold for the key after the changes: by lower-cased name.
void CheckKey(const RegistryContents& contents, const std::string& path,
              const std::map<std::string, RegistryValueChange>& expected)
{
    auto key = contents.keys.find(Lower(path));
    if (key == contents.keys.end())
    {
        if (!expected.empty())
            std::abort();
        return;
    }
    for (const auto& [lower, change] : expected)
    {
        auto value = key->second.values.find(lower);
        if (change.erase)
        {
            if (value != key->second.values.end())
                std::abort();
            continue;
        }
        if (value == key->second.values.end() || value->second.name != change.name ||
            value->second.type != change.type || value->second.bytes != change.bytes)
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string problems;
    RegistryContents first = ParseRegistryFile(std::string(reinterpret_cast<const char*>(data), size), problems);
    std::string written = SerializeRegistryFile(first);
    std::string again;
    RegistryContents second = ParseRegistryFile(written, again);
    if (!again.empty() || SerializeRegistryFile(second) != written)
        std::abort();

    // Changes under one key of a file of its own: names are C strings (no
    // zero byte), any other byte goes.
    Reader reader {data, size};
    const std::string path = "Software\\Fuzz\\Prefs";
    std::vector<RegistryValueChange> changes;
    std::map<std::string, RegistryValueChange> expected;
    std::string name, bytes;
    while (changes.size() < 16 && reader.Take(name) && reader.Take(bytes))
    {
        std::string plain;
        for (char c : name)
            if (c != '\0')
                plain += c;
        RegistryValueChange change;
        change.name = plain;
        change.erase = !bytes.empty() && (uint8_t(bytes[0]) & 7) == 0;
        change.type = bytes.empty() ? 0 : uint8_t(bytes[0]);
        change.bytes.assign(bytes.begin(), bytes.end());
        changes.push_back(change);
        if (change.erase)
        {
            change.type = 0;
            change.bytes.clear();
        }
        expected[Lower(plain)] = change;
    }
    const std::string base = std::string("KAVIO-REGISTRY 1\n[") + "Software\\Fuzz\\Other]\n@=1:00\n";
    const std::string appended = base + FormatAppendedRegistryChanges(path, changes);
    std::string appendedProblems;
    RegistryContents read = ParseRegistryFile(appended, appendedProblems);
    if (!appendedProblems.empty() || (!changes.empty() && !read.appended))
        std::abort();
    CheckKey(read, path, expected);
    std::string foldedProblems;
    RegistryContents folded = ParseRegistryFile(SerializeRegistryFile(read), foldedProblems);
    if (!foldedProblems.empty())
        std::abort();
    CheckKey(folded, path, expected);
    return 0;
}
