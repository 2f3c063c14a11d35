#pragma once

// TextAsset (class 49): an asset carrying a block of text or raw bytes that
// scripts read; also the base of MonoScript and Shader, which keep their
// source text in it.
//
// Serialized form: NamedObject's fields, then "m_Script" and "m_PathName"
// (strings, meta flag 1). Main thread.

#include <string>

#include "Runtime/Core/Objects/NamedObject.h"
#include "Runtime/Mono/ScriptingRuntimeAPI.h"

class SafeBinaryRead;
class ProxyTransfer;
class RemapPPtrTransfer;
template <bool kSwap>
class StreamedBinaryRead;
template <bool kSwap>
class StreamedBinaryWrite;

class TextAsset : public NamedObject
{
public:
    static constexpr ClassID kClassID = ClassID::TextAsset;
    static const char* GetClassStringStatic() { return "TextAsset"; }
    static const char* GetTypeString() { return "TextAsset"; }

    TextAsset(MemoryLabel label, ObjectCreationMode creationMode) : NamedObject(label, creationMode) {}

    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // SetScriptTextChecked with keepAsIs false.
    virtual bool SetScriptText(const std::string& text) { return SetScriptTextChecked(text, false); }
    // Stores the text; when the runtime refuses to make a managed string of
    // it and keepAsIs is false, only its bytes below 127 are kept. Always
    // true.
    virtual bool SetScriptTextChecked(const std::string& text, bool keepAsIs);
    // Empty for a text asset; a MonoScript answers its class name.
    virtual const std::string& GetScriptClassName() const;

    // Plain assignment without the runtime's check (the shader's source).
    void SetScript(const std::string& text) { m_Script = text; }
    const std::string& GetScript() const { return m_Script; }
    const std::string& GetPathName() const { return m_PathName; }
    void SetPathName(const std::string& path) { m_PathName = path; }

protected:
    std::string m_PathName;
    std::string m_Script;
};

// The native side of the managed TextAsset's "text" and "bytes" properties
// (bound by the engine API's binding units): the stored text as a managed
// string, and its bytes as a new byte[]. A receiver that is not a live text
// asset raises NullReferenceException.
MonoString* TextAsset_Get_Text(MonoObject* self);
MonoArray* TextAsset_Get_Bytes(MonoObject* self);
