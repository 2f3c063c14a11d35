#pragma once

// The deduplicated state objects an API device keeps: one object per
// distinct description (compared field by field), alive as long as the
// cache (the device). Objects never move once made, so callers keep the
// pointer. The device's thread only.

#include <map>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

template <class Description, class StateObject> class GfxStateCache
{
public:
    // The object of this description, made on first request.
    const StateObject* Get(const Description& description)
    {
        auto it = m_States.find(description);
        if (it == m_States.end())
        {
            it = m_States.emplace(description, StateObject()).first;
            it->second.sourceState = description;
        }
        return &it->second;
    }
    size_t GetCount() const { return m_States.size(); }

private:
    std::map<Description, StateObject, GfxStateLess<Description>> m_States;
};
