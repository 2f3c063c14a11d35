/*
 * Keeps an asset's bytes in one string, serializes it with a path name, and hands it to managed
 * code. The checked setter tries the text on the runtime and falls back to a filtered copy; the
 * getters resolve a managed wrapper to its native object, then convert the stored string.
 */
#include "Runtime/Mono/TextAsset.h"

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include <cstring>

#include "Runtime/Mono/ScriptingRuntimeAPI.h"

bool TextAsset::SetScriptTextChecked(const std::string& text, bool keepAsIs)
{
    m_Script = text;
    // Without a runtime there is nobody to refuse the text.
    if (!KAVIO_RUNTIME.mono_string_new_wrapper)
        return true;
    // Only the null test of the managed string matters here; the string itself is dropped.
    if (KAVIO_RUNTIME.mono_string_new_wrapper(m_Script.c_str()) == nullptr && !keepAsIs)
    {
        m_Script.clear();
        // The cast matters where char is signed: bytes from 128 up would compare as negative and
        // pass. UTF-8 characters outside ASCII vanish whole.
        for (char c : text)
            if (static_cast<unsigned char>(c) < 127)
                m_Script.push_back(c);
    }
    return true;
}

const std::string& TextAsset::GetScriptClassName() const
{
    static const std::string s_Empty;
    return s_Empty;
}

template <class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script", TransferMetaFlags(1));
    transfer.Transfer(m_PathName, "m_PathName", TransferMetaFlags(1));
}

KAVIO_INSTANTIATE_TRANSFER(TextAsset)
KAVIO_DEFINE_TRANSFER_REDIRECTS(TextAsset)

// ---- the managed API's properties --------------------------------------------------

#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"

MonoString* TextAsset_Get_Text(MonoObject* self)
{
    TextAsset* asset = static_cast<TextAsset*>(Scripting::ScriptingWrapperToObject(self, int(ClassID::TextAsset)));
    return asset ? Scripting::StringToManaged(asset->GetScript()) : nullptr;
}

MonoArray* TextAsset_Get_Bytes(MonoObject* self)
{
    TextAsset* asset = static_cast<TextAsset*>(Scripting::ScriptingWrapperToObject(self, int(ClassID::TextAsset)));
    if (!asset)
        return nullptr;
    const std::string& bytes = asset->GetScript();
    MonoArray* array = Scripting::NewArray(KAVIO_RUNTIME.mono_get_byte_class(), int(bytes.size()));
    // An empty asset gives a zero-length array, which has no element 0 to address.
    if (!bytes.empty())
        std::memcpy(Scripting::GetArrayElementAddress(array, 1, 0), bytes.data(), bytes.size());
    return array;
}
