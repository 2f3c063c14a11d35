#pragma once

// The stored form of a property name: its text, as a "FastPropertyName" of
// one field "name" (serialized property maps hold names, never ids, which
// differ from process to process). Reading resolves the text to an id; an
// unresolved id is stored as the empty text.

#include <string>

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/ShaderPropertyName.h"

template <>
struct SerializeTraits<ShaderPropertyName>
{
    static const bool kIsBasic = false;
    static const size_t kMinimumStoredSize = 4;
    static const char* GetTypeString() { return "FastPropertyName"; }
    template <class TransferFunction>
    static void Transfer(ShaderPropertyName& data, TransferFunction& transfer)
    {
        std::string name;
        if (!transfer.IsReading() && data.IsValid())
            name = data.GetName();
        transfer.Transfer(name, "name");
        if (transfer.IsReading())
            data.Init(name.c_str());
    }
};

