/*
 * Looks a text up in a map that ignores case and keeps the registered spelling as the map's key.
 * The name list points at those keys, so an id leads back to its text without a second copy.
 */
#include "Runtime/Shaders/ShaderTags.h"

#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/Word.h"

namespace
{
struct CaseInsensitiveLess
{
    bool operator()(const std::string& a, const std::string& b) const { return StrICmp(a, b) < 0; }
};

struct ShaderTagRegistry
{
    std::map<std::string, int32_t, CaseInsensitiveLess> ids;
    // By id: the text each id was registered with (ids are dense).
    std::vector<const std::string*> names;
};
ShaderTagRegistry s_Tags;

const bool s_ShaderTagsResetRegistered = RegisterStateReset(ClearShaderTags, kStateResetSubsystems);
} // namespace

int32_t GetShaderTagID(const char* text)
{
    std::string key(text);
    auto found = s_Tags.ids.find(key);
    if (found != s_Tags.ids.end())
        return found->second;
    int32_t id = int32_t(s_Tags.names.size());
    auto inserted = s_Tags.ids.emplace(std::move(key), id).first;
    // Map nodes stay in place when others are inserted, so this pointer holds until ids is
    // cleared; ClearShaderTags therefore empties both.
    s_Tags.names.push_back(&inserted->first);
    return id;
}

const char* GetShaderTagName(int32_t id)
{
    if (id < 0 || size_t(id) >= s_Tags.names.size())
        return "<unknown tag>";
    return s_Tags.names[id]->c_str();
}

void ClearShaderTags()
{
    s_Tags.ids.clear();
    s_Tags.names.clear();
}
