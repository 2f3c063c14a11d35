#pragma once

// ScriptMapper (class 94, base GlobalGameManager, manager slot 4): the
// game's shaders by name, read from "mainData" at start-up.
//
// m_Shaders (a NameToObjectMap) is an ordered map from shader reference
// (by instance id) to name, the stored part, and a name-to-shaders index
// (byte-wise name order, equal names in the map's order) rebuilt after
// every read. FindShader answers, among the loaded shaders registered under
// the name, the last whose hide flags are not 13 (bits 1, 4 and 8 all set),
// else the first; without any, it tries the name's legacy replacement (an
// exact, case-sensitive match in a fixed table of 37 old names, some of
// which begin with a space: " Glossy" is now "Specular").
//
// Stored form: the GlobalGameManager part, "m_Shaders" (type
// "NameToObjectMap") holding "m_ObjectToName" (a "map" of "pair" with
// "first" PPtr<Shader> and "second" string). Main thread only.

#include <map>
#include <string>

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/Objects/PPtr.h"

class Shader;

struct NameToObjectMap
{
    static const char* GetTypeString() { return "NameToObjectMap"; }

    std::map<PPtr<Shader>, std::string> m_ObjectToName;
    std::multimap<std::string, PPtr<Shader>> m_NameToObject; // not stored

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // The index from m_ObjectToName, in its order.
    void RebuildNameIndex();
};

class ScriptMapper : public GlobalGameManager
{
public:
    static constexpr ClassID kClassID = ClassID::ScriptMapper;
    static const char* GetClassStringStatic() { return "ScriptMapper"; }
    static const char* GetTypeString() { return "ScriptMapper"; }

    ScriptMapper(MemoryLabel label, ObjectCreationMode creationMode) : GlobalGameManager(label, creationMode) {}
    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The shader registered under the name, else under its legacy
    // replacement; null when neither finds a loaded shader.
    Shader* FindShader(const std::string& name) const;
    // Registers (or renames) the shader; the index follows (tools, tests).
    void AddShader(Shader* shader, const std::string& name);
    const NameToObjectMap& GetShaders() const { return m_Shaders; }

private:
    Shader* FindShaderUnderName(const std::string& name) const;

    NameToObjectMap m_Shaders;
};

// The ScriptMapper of manager slot 4, or null.
ScriptMapper* GetScriptMapper();

// The new name of a legacy shader name (exact match); null when it has none.
const char* FindLegacyShaderName(const std::string& name);

void RegisterClass_ScriptMapper();
