#include "Runtime/Mono/CommonScriptingClasses.h"

#include <cstring>
#include <string>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
enum SlotKind
{
    kRequired,    // a class; missing: "Unable to find type"
    kOptional,    // a class; missing: nothing logged
    kEngineClass, // a class through Scripting::GetEngineClass (its own message)
    kMethod,      // a method; missing: "Unable to find method"
    kEnumClass,   // the runtime's enumeration base class
    kSingleArray, // the one-dimensional array class of System.Single
    kNever        // never filled
};

struct SlotDescription
{
    SlotKind kind;
    const char* assembly;
    const char* nameSpace;
    const char* className;
    const char* methodName;
};

const SlotDescription kSlots[kCommonScriptingSlotCount] = {
    {kRequired, "KavioEngine.dll", "KavioEngine", "MonoBehaviour", nullptr}, // 0
    {kRequired, "KavioEngine.dll", "KavioEngine", "Component", nullptr}, // 1
    {kRequired, "KavioEngine.dll", "KavioEngine", "ScriptableObject", nullptr}, // 2
    {kRequired, "KavioEngine.dll", "KavioEngine", "Vector2", nullptr}, // 3
    {kRequired, "KavioEngine.dll", "KavioEngine", "Vector3", nullptr}, // 4
    {kRequired, "KavioEngine.dll", "KavioEngine", "Vector4", nullptr}, // 5
    {kRequired, "KavioEngine.dll", "KavioEngine", "Rect", nullptr}, // 6
    {kRequired, "KavioEngine.dll", "KavioEngine", "RectOffset", nullptr}, // 7
    {kRequired, "KavioEngine.dll", "KavioEngine", "Quaternion", nullptr}, // 8
    {kRequired, "KavioEngine.dll", "KavioEngine", "Matrix4x4", nullptr}, // 9
    {kRequired, "KavioEngine.dll", "KavioEngine", "Bounds", nullptr}, // 10
    {kRequired, "KavioEngine.dll", "KavioEngine", "Resolution", nullptr}, // 11
    {kRequired, "KavioEngine.dll", "KavioEngine", "Particle", nullptr}, // 12
    {kRequired, "KavioEngine.dll", "KavioEngine", "Color", nullptr}, // 13
    {kRequired, "KavioEngine.dll", "KavioEngine", "Color32", nullptr}, // 14
    {kOptional, "KavioEngine.dll", "KavioEngine", "RaycastHit", nullptr}, // 15
    {kOptional, "KavioEngine.dll", "KavioEngine", "RaycastHit2D", nullptr}, // 16
    {kOptional, "KavioEngine.dll", "KavioEngine", "AnimationState", nullptr}, // 17
    {kOptional, "KavioEngine.dll", "KavioEngine", "Collider", nullptr}, // 18
    {kRequired, "KavioEngine.dll", "KavioEngine", "Camera", nullptr}, // 19
    {kRequired, "KavioEngine.dll", "KavioEngine", "RenderTexture", nullptr}, // 20
    {kRequired, "KavioEngine.dll", "KavioEngine", "LayerMask", nullptr}, // 21
    {kRequired, "KavioEngine.dll", "KavioEngine", "SerializeField", nullptr}, // 22
    {kEnumClass, nullptr, nullptr, nullptr, nullptr}, // 23
    {kRequired, "mscorlib.dll", "System.Collections", "IEnumerator", nullptr}, // 24
    {kRequired, "mscorlib.dll", "System", "Object", nullptr}, // 25
    {kRequired, "mscorlib.dll", "System", "IntPtr", nullptr}, // 26
    {kRequired, "mscorlib.dll", "System", "UInt16", nullptr}, // 27
    {kRequired, "mscorlib.dll", "System", "UInt32", nullptr}, // 28
    {kRequired, "mscorlib.dll", "System", "Int16", nullptr}, // 29
    {kRequired, "mscorlib.dll", "System", "MulticastDelegate", nullptr}, // 30
    {kRequired, "mscorlib.dll", "System", "Byte", nullptr}, // 31
    {kRequired, "mscorlib.dll", "System", "Int32", nullptr}, // 32
    {kRequired, "mscorlib.dll", "System", "String", nullptr}, // 33
    {kRequired, "mscorlib.dll", "System", "Single", nullptr}, // 34
    {kRequired, "mscorlib.dll", "System", "Double", nullptr}, // 35
    {kRequired, "KavioEngine.dll", "KavioEngine", "WaitForSeconds", nullptr}, // 36
    {kRequired, "KavioEngine.dll", "KavioEngine", "WaitForFixedUpdate", nullptr}, // 37
    {kRequired, "KavioEngine.dll", "KavioEngine", "WaitForEndOfFrame", nullptr}, // 38
    {kRequired, "KavioEngine.dll", "KavioEngine", "CharacterInfo", nullptr}, // 39
    {kMethod, "KavioEngine.dll", "KavioEngine", "Font", "InvokeFontTextureRebuildCallback_Internal"}, // 40
    {kRequired, "KavioEngine.dll", "KavioEngine", "AssetBundleCreateRequest", nullptr}, // 41
    {kOptional, "KavioEngine.dll", "KavioEngine", "WWW", nullptr}, // 42
    {kOptional, "KavioEngine.dll", "KavioEngine", "Mesh", nullptr}, // 43
    {kRequired, "KavioEngine.dll", "KavioEngine", "Coroutine", nullptr}, // 44
    {kOptional, "KavioEngine.dll", "KavioEngine", "Collision", nullptr}, // 45
    {kOptional, "KavioEngine.dll", "KavioEngine", "ContactPoint", nullptr}, // 46
    {kOptional, "KavioEngine.dll", "KavioEngine", "ControllerColliderHit", nullptr}, // 47
    {kOptional, "KavioEngine.dll", "KavioEngine", "Collision2D", nullptr}, // 48
    {kOptional, "KavioEngine.dll", "KavioEngine", "ContactPoint2D", nullptr}, // 49
    {kRequired, "KavioEngine.dll", "KavioEngine", "Event", nullptr}, // 50
    {kRequired, "KavioEngine.dll", "KavioEngine", "Object", nullptr}, // 51
    {kEngineClass, "KavioEngine.dll", "KavioEngine", "HideInInspector", nullptr}, // 52
    {kEngineClass, "KavioEngine.dll", "KavioEngine", "SerializePrivateVariables", nullptr}, // 53
    {kRequired, "KavioEngine.dll", "KavioEngine", "ISerializationCallbackReceiver", nullptr}, // 54
    {kMethod, "KavioEngine.dll", "KavioEngine", "ISerializationCallbackReceiver", "OnBeforeSerialize"}, // 55
    {kMethod, "KavioEngine.dll", "KavioEngine", "ISerializationCallbackReceiver", "OnAfterDeserialize"}, // 56
    {kOptional, "KavioEngine.dll", "KavioEngine", "RPC", nullptr}, // 57
    {kOptional, "KavioEngine.dll", "KavioEngine", "HostData", nullptr}, // 58
    {kOptional, "KavioEngine.dll", "KavioEngine", "BitStream", nullptr}, // 59
    {kOptional, "KavioEngine.dll", "KavioEngine", "NetworkPlayer", nullptr}, // 60
    {kOptional, "KavioEngine.dll", "KavioEngine", "NetworkViewID", nullptr}, // 61
    {kOptional, "KavioEngine.dll", "KavioEngine", "NetworkMessageInfo", nullptr}, // 62
    {kRequired, "KavioEngine.dll", "KavioEngine", "GUIStyle", nullptr}, // 63
    {kRequired, "KavioEngine.dll", "KavioEngine", "TextGenerator", nullptr}, // 64
    {kRequired, "KavioEngine.dll", "KavioEngine", "AnimationCurve", nullptr}, // 65
    {kRequired, "KavioEngine.dll", "KavioEngine", "Keyframe", nullptr}, // 66
    {kRequired, "KavioEngine.dll", "KavioEngine", "BoneWeight", nullptr}, // 67
    {kMethod, "KavioEngine.dll", "KavioEngine", "SetupCoroutine", "InvokeMember"}, // 68
    {kMethod, "KavioEngine.dll", "KavioEngine", "SetupCoroutine", "InvokeStatic"}, // 69
    {kMethod, "KavioEngine.dll", "KavioEngine", "AttributeHelperEngine", "CheckIsEditorScript"}, // 70
    {kMethod, "KavioEngine.dll", "KavioEngine", "StackTraceUtility", "ExtractStackTrace"}, // 71
    {kMethod, "KavioEngine.dll", "KavioEngine", "StackTraceUtility", "ExtractStringFromExceptionInternal"}, // 72
    {kMethod, "KavioEngine.dll", "KavioEngine", "StackTraceUtility", "PostprocessStacktrace"}, // 73
    {kMethod, "mscorlib.dll", "System.Collections", "IEnumerator", "MoveNext"}, // 74
    {kMethod, "KavioEngine.dll", "KavioEngine", "Application", "CallLogCallback"}, // 75
    {kMethod, "mscorlib.dll", "System.Collections", "IEnumerator", "get_Current"}, // 76
    {kMethod, "mscorlib.dll", "System", "IDisposable", "Dispose"}, // 77
    {kMethod, "KavioEngine.dll", "KavioEngine", "AttributeHelperEngine", "GetRequiredComponents"}, // 78
    {kMethod, "KavioEngine.dll", "KavioEngine", "AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion"}, // 79
    {kMethod, "KavioEngine.dll", "KavioEngine", "GUIUtility", "BeginGUI"}, // 80
    {kMethod, "KavioEngine.dll", "KavioEngine", "GUIUtility", "EndGUI"}, // 81
    {kMethod, "KavioEngine.dll", "KavioEngine", "GUI", "CallWindowDelegate"}, // 82
    {kOptional, "KavioEngine.dll", "KavioEngine", "Terrain", nullptr}, // 83
    {kOptional, "KavioEngine.dll", "KavioEngine", "DetailPrototype", nullptr}, // 84
    {kOptional, "KavioEngine.dll", "KavioEngine", "TreePrototype", nullptr}, // 85
    {kOptional, "KavioEngine.dll", "KavioEngine", "TreeInstance", nullptr}, // 86
    {kOptional, "KavioEngine.dll", "KavioEngine", "SplatPrototype", nullptr}, // 87
    {kRequired, "KavioEngine.dll", "KavioEngine", "AnimationEvent", nullptr}, // 88
    {kRequired, "KavioEngine.dll", "KavioEngine", "AssetBundleRequest", nullptr}, // 89
    {kRequired, "KavioEngine.dll", "KavioEngine", "AsyncOperation", nullptr}, // 90
    {kRequired, "KavioEngine.dll", "KavioEngine", "CacheIndex", nullptr}, // 91
    {kOptional, "KavioEngine.dll", "KavioEngine", "CachedFile", nullptr}, // 92
    {kRequired, "KavioEngine.dll", "KavioEngine", "Event", nullptr}, // 93
    {kOptional, "KavioEngine.dll", "KavioEngine", "ImageEffectOpaque", nullptr}, // 94
    {kOptional, "KavioEngine.dll", "KavioEngine", "ImageEffectTransformsToLDR", nullptr}, // 95
    {kMethod, "KavioEngine.dll", "KavioEngine", "Event", "Internal_MakeMasterEventCurrent"}, // 96
    {kMethod, "KavioEngine.dll", "KavioEngine", "SendMouseEvents", "DoSendMouseEvents"}, // 97
    {kMethod, "KavioEngine.dll", "KavioEngine", "StackTraceUtility", "SetProjectFolder"}, // 98
    {kNever, nullptr, nullptr, nullptr, nullptr}, // 99
    {kNever, nullptr, nullptr, nullptr, nullptr}, // 100
    {kRequired, "KavioEngine.dll", "KavioEngine", "Gradient", nullptr}, // 101
    {kRequired, "KavioEngine.dll", "KavioEngine", "GradientColorKey", nullptr}, // 102
    {kRequired, "KavioEngine.dll", "KavioEngine", "GradientAlphaKey", nullptr}, // 103
    {kOptional, "KavioEngine.dll", "KavioEngine", "ProceduralPropertyDescription", nullptr}, // 104
    {kRequired, "KavioEngine.dll", "KavioEngine", "AnimatorStateInfo", nullptr}, // 105
    {kRequired, "KavioEngine.dll", "KavioEngine", "AnimatorTransitionInfo", nullptr}, // 106
    {kRequired, "KavioEngine.dll", "KavioEngine", "AnimationInfo", nullptr}, // 107
    {kSingleArray, nullptr, nullptr, nullptr, nullptr}, // 108
    {kRequired, "KavioEngine.dll", "KavioEngine", "SkeletonBone", nullptr}, // 109
    {kRequired, "KavioEngine.dll", "KavioEngine", "HumanBone", nullptr}, // 110
    {kRequired, "KavioEngine.dll", "KavioEngine", "UIVertex", nullptr}, // 111
    {kRequired, "KavioEngine.dll", "KavioEngine", "UICharInfo", nullptr}, // 112
    {kRequired, "KavioEngine.dll", "KavioEngine", "UILineInfo", nullptr}, // 113
    {kRequired, "KavioEngine.dll", "KavioEngine", "WebCamDevice", nullptr}, // 114
    {kRequired, "KavioEngine.dll", "KavioEngine", "Display", nullptr}, // 115
    {kMethod, "KavioEngine.dll", "KavioEngine", "Display", "RecreateDisplayList"}, // 116
    {kMethod, "KavioEngine.dll", "KavioEngine", "Display", "FireDisplaysUpdated"}, // 117
};

MonoImage* ImageOfAssembly(const char* assembly)
{
    if (std::strcmp(assembly, "mscorlib.dll") == 0)
        return KAVIO_RUNTIME.mono_get_corlib();
    return Scripting::GetEngineAssemblyImage();
}

MonoClass* FindClass(const SlotDescription& slot)
{
    MonoImage* image = ImageOfAssembly(slot.assembly);
    return image ? KAVIO_RUNTIME.mono_class_from_name(image, slot.nameSpace, slot.className) : nullptr;
}
}

bool CommonScriptingClasses::IsMethodSlot(int slot) const
{
    return kSlots[slot].kind == kMethod;
}

void ClearCommonScriptingClasses(CommonScriptingClasses& table)
{
    for (void*& slot : table.slots)
        slot = nullptr;
}

void FillCommonScriptingClasses(CommonScriptingClasses& table)
{
    ClearCommonScriptingClasses(table);
    for (int i = 0; i < kCommonScriptingSlotCount; ++i)
    {
        const SlotDescription& slot = kSlots[i];
        switch (slot.kind)
        {
        case kRequired:
        case kOptional:
            table.slots[i] = FindClass(slot);
            if (!table.slots[i] && slot.kind == kRequired)
                LogMessage(std::string("Unable to find type [") + slot.assembly + "]" + slot.nameSpace + "." + slot.className, 0, "",
                           __LINE__, kModeError);
            break;
        case kEngineClass:
            table.slots[i] = Scripting::GetEngineClass(slot.className);
            break;
        case kMethod:
        {
            MonoClass* klass = FindClass(slot);
            table.slots[i] = klass ? KAVIO_RUNTIME.mono_class_get_method_from_name(klass, slot.methodName, -1) : nullptr;
            if (!table.slots[i])
                LogMessage(std::string("Unable to find method ") + slot.methodName + " in [" + slot.assembly + "]" + slot.nameSpace + "." +
                               slot.className,
                           0, "", __LINE__, kModeError);
            break;
        }
        case kEnumClass:
            table.slots[i] = KAVIO_RUNTIME.mono_get_enum_class();
            break;
        case kSingleArray:
            break; // after the loop: it needs slot 34
        case kNever:
            break;
        }
    }
    if (MonoClass* single = table.GetClass(kCommonSingle))
        table.slots[kCommonSingleArray] = KAVIO_RUNTIME.mono_array_class_get(single, 1);
}
