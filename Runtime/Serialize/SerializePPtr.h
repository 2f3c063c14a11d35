#pragma once

// Object references: one instance id in memory, (m_FileID, m_PathID) in
// serialized data. The node type is "PPtr<" + the referenced class's name +
// ">"; each transfer kind's TransferPPtr moves the id.
//
// The class name comes from `T::GetClassStringStatic()` when the class has one,
// else from PPtrClassName<T>, which classes without it specialise.

#include <array>
#include <cstdio>
#include <string>
#include <type_traits>

#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"

template <class T>
struct PPtrClassName
{
    static const char* Get()
    {
        if constexpr (requires { T::GetClassStringStatic(); })
            return T::GetClassStringStatic();
        else
        {
            static_assert(std::is_same_v<T, Object>, "give the class GetClassStringStatic or specialise PPtrClassName");
            return "Object";
        }
    }
};
template <>
struct PPtrClassName<EditorExtension>
{
    static const char* Get() { return "EditorExtension"; }
};

template <class T>
struct SerializeTraits<PPtr<T>>
{
    static const bool kIsBasic = false;
    static const size_t kMinimumStoredSize = 8;
    static constexpr size_t kMaxNameLength = 128;
    // The name is made once per referenced class, by whichever thread first
    // builds a type tree with it, and lives for the process: in static
    // storage, not on the engine heap, so that a first load of a class in
    // the middle of the engine's life leaves no block behind when it ends.
    static const char* GetTypeString()
    {
        static const std::array<char, kMaxNameLength> s_Name = [] {
            std::array<char, kMaxNameLength> name {};
            std::snprintf(name.data(), name.size(), "PPtr<%s>", PPtrClassName<T>::Get());
            return name;
        }();
        return s_Name.data();
    }
    template <class TransferFunction>
    static void Transfer(PPtr<T>& data, TransferFunction& transfer)
    {
        transfer.TransferPPtr(data.GetInstanceIDRef());
    }
};
