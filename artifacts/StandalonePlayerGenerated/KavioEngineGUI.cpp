// The internal calls of GUI.
//
// No receivers: every call reads or writes the one immediate GUI state and
// calls the GUI's operations. Contents cross as managed GUIContent objects
// (copied into the shared native content; a button's, toggle's or label's
// only on the repaint that draws it), styles and skins as managed
// references (a style's native value must be one the runtime holds, else
// NullReferenceException "GetRef"). A window's function, skin and style are
// pinned for the event and released with the window's script objects; the
// engine calls the function back through GUI.CallWindowDelegate. Main
// thread.

#include <memory>
#include <string>

#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/UTF16String.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/GUIBindingSupport.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineGUIBindings
{
using GUIBindings::GetGUIState;
using GUIBindings::GetControlContent;
using GUIBindings::GetStyleArgument;
using GUIBindings::GetTempGUIContent;

enum : int
{
    // Position of GUI.CallWindowDelegate in the method table of the common scripting classes. It
    // must follow any change to that table's order, or the window callback invokes another method.
    kSlotCallWindowDelegate = 82,
};

// Colors cross by address, and both directions work directly on the live GUI state: a color set
// here holds for what is drawn afterwards until it is set again.
void INTERNAL_get_color(ColorRGBA* value) { *value = GetGUIState().m_Color; }
void INTERNAL_set_color(const ColorRGBA* value) { GetGUIState().m_Color = *value; }
void INTERNAL_get_backgroundColor(ColorRGBA* value) { *value = GetGUIState().m_BackgroundColor; }
void INTERNAL_set_backgroundColor(const ColorRGBA* value) { GetGUIState().m_BackgroundColor = *value; }
void INTERNAL_get_contentColor(ColorRGBA* value) { *value = GetGUIState().m_ContentColor; }
void INTERNAL_set_contentColor(const ColorRGBA* value) { GetGUIState().m_ContentColor = *value; }
// The changed and enabled flags are stored as numbers. Any nonzero value reads as true, and the
// setters write exactly 1 or 0.
bool get_changed() { return GetGUIState().m_Changed != 0; }
void set_changed(bool value) { GetGUIState().m_Changed = value ? 1 : 0; }
bool get_enabled() { return GetGUIState().m_Enabled != 0; }
void set_enabled(bool value) { GetGUIState().m_Enabled = value ? 1 : 0; }
int get_depth() { return GetGUIState().m_Depth; }
void set_depth(int value) { GetGUIState().m_Depth = value; }

// Turns both a missing and an empty tooltip into a null string, so callers on the managed side see
// one form of "no tooltip".
MonoString* TooltipToManaged(const UTF16String* text)
{
    if (!text || text->GetLength() == 0)
        return nullptr;
    // The text is copied by its length into a string that adds a terminating zero, because the
    // conversion below gets a bare pointer and no length.
    const std::u16string units(reinterpret_cast<const char16_t*>(text->GetText()), size_t(text->GetLength()));
    return Scripting::Utf16ToManaged(units.c_str());
}

// The mouse tooltip when set, else the keyboard one; null when the one
// chosen is empty or neither is set.
MonoString* Internal_GetTooltip()
{
    ImmediateGUIState& state = GetGUIState();
    // The choice depends on whether a mouse tooltip exists, not on its length; the keyboard
    // tooltip is not tried again when the mouse one turns out empty.
    return TooltipToManaged(state.GetMouseTooltip() ? state.GetMouseTooltip() : state.GetKeyTooltip());
}

MonoString* Internal_GetMouseTooltip()
{
    // No fallback to the keyboard tooltip here, unlike Internal_GetTooltip.
    return TooltipToManaged(GetGUIState().GetMouseTooltip());
}

void Internal_SetTooltip(MonoString* tooltip)
{
    const UTF16String text(Scripting::ToStdString(tooltip));
    ImmediateGUIState& state = GetGUIState();
    // Both tooltips get the same text. Setting just the mouse one would leave an older keyboard
    // tooltip behind for Internal_GetTooltip to fall back on.
    state.SetMouseTooltip(text);
    state.SetKeyTooltip(text);
}

void INTERNAL_CALL_DoLabel(const Rectf* rect, MonoObject* content, MonoObject* style)
{
    ImmediateGUIState& gui = GetGUIState();
    // The result refers to native content that is shared between controls, so it has to be used
    // before the next control fetches its own.
    const GUIContent& native = GetControlContent(gui, content);
    // Without a usable style the lookup has already raised, and nothing is drawn.
    if (GUIStyle* value = GetStyleArgument(style))
        DoLabel(gui, *rect, native, *value);
}

// Reports false when the style is unusable, so a script never sees a click from a button that was
// not processed.
bool INTERNAL_CALL_DoButton(const Rectf* rect, MonoObject* content, MonoObject* style)
{
    ImmediateGUIState& gui = GetGUIState();
    const GUIContent& native = GetControlContent(gui, content);
    GUIStyle* value = GetStyleArgument(style);
    return value && DoButton(gui, *rect, native, *value);
}

bool INTERNAL_CALL_DoToggle(const Rectf* rect, int controlID, bool on, MonoObject* content, MonoObject* style)
{
    ImmediateGUIState& gui = GetGUIState();
    const GUIContent& native = GetControlContent(gui, content);
    GUIStyle* value = GetStyleArgument(style);
    // With an unusable style the incoming state is returned, so a toggle that was on stays on
    // instead of flipping to false.
    return value ? DoToggle(gui, *rect, controlID, on, native, *value) : on;
}

// The "Call" prefix on this and similar functions avoids hiding the engine function: inside this
// namespace, a function of the same name and parameters would call itself.
void CallInitializeGUIClipTexture()
{
    InitializeGUIClipTexture();
}

// The engine's material is handed out through its scripting wrapper; no copy is made here, so a
// script that changes it changes what the GUI draws with.
MonoObject* get_blendMaterial()
{
    return Scripting::ScriptingWrapperFor(GetGUIBlendMaterial());
}

MonoObject* get_blitMaterial()
{
    return Scripting::ScriptingWrapperFor(GetGUIBlitMaterial());
}

// ---- windows --------------------------------------------------------------------

// The managed objects a window holds for one event, pinned until the window
// releases its script objects.
struct WindowScriptObjects
{
    // Pinned GC handles, where 0 means that no object was given. The callback reads them through
    // Target.
    uint32_t function = 0;
    uint32_t skin = 0;
    uint32_t style = 0;
    // Null objects get no handle. The handles keep the others reachable and in place between the
    // script's DoWindow call and the later callback, when no managed frame may refer to them any
    // more.
    explicit WindowScriptObjects(MonoObject* f, MonoObject* k, MonoObject* s)
        : function(f ? Scripting::NewPinnedGCHandle(f) : 0), skin(k ? Scripting::NewPinnedGCHandle(k) : 0),
          style(s ? Scripting::NewPinnedGCHandle(s) : 0)
    {
    }
    ~WindowScriptObjects()
    {
        // Handles of 0 were never allocated and are skipped.
        for (uint32_t handle : {function, skin, style})
            if (handle)
                Scripting::FreeGCHandle(handle);
    }
    // A copy would hold the same handle numbers, and both destructors would free them. Sharing
    // goes through the shared_ptr in DoWindow instead.
    WindowScriptObjects(const WindowScriptObjects&) = delete;
    WindowScriptObjects& operator=(const WindowScriptObjects&) = delete;
    // Maps handle 0 back to null, so the managed method receives null for an object that was not
    // given.
    static MonoObject* Target(uint32_t handle) { return handle ? Scripting::GetGCHandleTarget(handle) : nullptr; }
};

// GUI.CallWindowDelegate (function, id, skin, forceRect, width, height,
// style) for the window whose function runs.
void CallWindowDelegate(const WindowScriptObjects& objects, GUIWindow& window)
{
    MonoManager* manager = GetMonoManagerPtr();
    // Without a manager or the method, the window's function is skipped quietly.
    MonoMethod* method = manager ? manager->GetCommonClasses().GetMethod(kSlotCallWindowDelegate) : nullptr;
    if (!method)
        return;
    // The runtime's invoke takes value arguments by address and objects as the pointer itself, so
    // id, flag and size need locals that live through the call. Width and height are those of the
    // window at the time of the callback, not of the original DoWindow call.
    int id = window.m_ID;
    int forceRect = window.m_ForceRect ? 1 : 0;
    float width = window.m_Rect.width, height = window.m_Rect.height;
    // The order must match the parameter list of the managed method; the array is untyped, so a
    // mix-up would not fail to compile.
    void* arguments[7] = {WindowScriptObjects::Target(objects.function), &id,
                          WindowScriptObjects::Target(objects.skin), &forceRect, &width, &height,
                          WindowScriptObjects::Target(objects.style)};
    MonoObject* exception = nullptr;
    // The method is static, hence the null receiver. A managed exception comes back through
    // `exception` instead of unwinding the native GUI code.
    Scripting::RuntimeInvoke(method, nullptr, arguments, &exception);
    // An exception that EndGUIFromException accepts is a way for scripts to leave the GUI early
    // and is not logged; others are logged here and go no further.
    if (exception && !Scripting::EndGUIFromException(exception, 0))
        Scripting::LogException(exception);
}

// Common path of normal and modal windows. The call registers the window together with a callback,
// and the script's function runs when the engine invokes that callback through CallWindowDelegate.
Rectf DoWindow(int id, const Rectf& rect, MonoObject* function, MonoObject* content, MonoObject* style,
               MonoObject* skin, bool forceRect, bool modal)
{
    // The title uses GetTempGUIContent rather than the GetControlContent of the simple controls,
    // so it is converted on every event and not just on repaint.
    const GUIContent& title = GetTempGUIContent(content);
    GUIStyle* native = GetStyleArgument(style);
    // Returning the given rectangle leaves the window where the script had it. This comes before
    // any handle is allocated.
    if (!native)
        return rect;
    // The callable holds a shared pointer, so its copies share one set of handles, freed when the
    // last copy is destroyed.
    auto objects = std::make_shared<WindowScriptObjects>(function, skin, style);
    GUIWindowFunction call = [objects](GUIWindow& window) { CallWindowDelegate(*objects, window); };
    // The leading `::` selects the engine's DoWindow over the function of the same name in this
    // namespace.
    return ::DoWindow(GetGUIState(), id, rect, call, title, native, nullptr, forceRect, modal);
}

Rectf INTERNAL_CALL_DoWindow(int id, const Rectf* rect, MonoObject* function, MonoObject* content, MonoObject* style,
                             MonoObject* skin, bool forceRect)
{
    return DoWindow(id, *rect, function, content, style, skin, forceRect, false);
}

Rectf INTERNAL_CALL_DoModalWindow(int id, const Rectf* rect, MonoObject* function, MonoObject* content,
                                  MonoObject* style, MonoObject* skin)
{
    // A modal window has no forceRect parameter of its own; it passes true, so both flags are set.
    return DoWindow(id, *rect, function, content, style, skin, true, true);
}

void INTERNAL_CALL_DragWindow(const Rectf* rect) { ::DragWindow(GetGUIState(), *rect); }
void CallBringWindowToFront(int id) { BringWindowToFront(GetGUIState(), id); }
void CallBringWindowToBack(int id) { BringWindowToBack(GetGUIState(), id); }
void CallFocusWindow(int id) { FocusWindow(GetGUIState(), id); }
// Giving up the focus is a focus request for id -1.
void UnfocusWindow() { FocusWindow(GetGUIState(), -1); }
void Internal_BeginWindows() { BeginWindows(GetGUIState(), false, true); }
void Internal_EndWindows() { EndWindows(GetGUIState(), true); }

// The name goes to the GUI state, which GetNameOfFocusedControl and CallFocusControl also work on;
// a script has to set it before it makes the control it is meant for.
void CallSetNextControlName(MonoString* name)
{
    GetGUIState().SetNextControlName(Scripting::ToStdString(name));
}

void CallFocusControl(MonoString* name)
{
    GetGUIState().FocusControl(Scripting::ToStdString(name));
}

MonoString* GetNameOfFocusedControl()
{
    return Scripting::StringToManaged(GetGUIState().GetNameOfFocusedControl());
}

// Entry i belongs to entry i of kFunctions. The names are the managed ones, so functions with the
// "Call" prefix appear here without it.
const char* const kNames[] = {
    "KavioEngine.GUI::INTERNAL_get_color",
    "KavioEngine.GUI::INTERNAL_set_color",
    "KavioEngine.GUI::INTERNAL_get_backgroundColor",
    "KavioEngine.GUI::INTERNAL_set_backgroundColor",
    "KavioEngine.GUI::INTERNAL_get_contentColor",
    "KavioEngine.GUI::INTERNAL_set_contentColor",
    "KavioEngine.GUI::get_changed",
    "KavioEngine.GUI::set_changed",
    "KavioEngine.GUI::get_enabled",
    "KavioEngine.GUI::set_enabled",
    "KavioEngine.GUI::Internal_GetTooltip",
    "KavioEngine.GUI::Internal_SetTooltip",
    "KavioEngine.GUI::Internal_GetMouseTooltip",
    "KavioEngine.GUI::get_depth",
    "KavioEngine.GUI::set_depth",
    "KavioEngine.GUI::INTERNAL_CALL_DoLabel",
    "KavioEngine.GUI::InitializeGUIClipTexture",
    "KavioEngine.GUI::get_blendMaterial",
    "KavioEngine.GUI::get_blitMaterial",
    "KavioEngine.GUI::INTERNAL_CALL_DoButton",
    "KavioEngine.GUI::INTERNAL_CALL_DoToggle",
    "KavioEngine.GUI::get_usePageScrollbars",
    "KavioEngine.GUI::InternalRepaintEditorWindow",
    "KavioEngine.GUI::INTERNAL_CALL_DoModalWindow",
    "KavioEngine.GUI::INTERNAL_CALL_DoWindow",
    "KavioEngine.GUI::INTERNAL_CALL_DragWindow",
    "KavioEngine.GUI::BringWindowToFront",
    "KavioEngine.GUI::BringWindowToBack",
    "KavioEngine.GUI::FocusWindow",
    "KavioEngine.GUI::UnfocusWindow",
    "KavioEngine.GUI::Internal_BeginWindows",
    "KavioEngine.GUI::Internal_EndWindows",
    "KavioEngine.GUI::SetNextControlName",
    "KavioEngine.GUI::GetNameOfFocusedControl",
    "KavioEngine.GUI::FocusControl",
    nullptr,
};

// Two entries have no function in this unit: get_usePageScrollbars is answered by a constant true,
// and InternalRepaintEditorWindow does nothing in the player.
const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&INTERNAL_get_color),
    reinterpret_cast<const void*>(&INTERNAL_set_color),
    reinterpret_cast<const void*>(&INTERNAL_get_backgroundColor),
    reinterpret_cast<const void*>(&INTERNAL_set_backgroundColor),
    reinterpret_cast<const void*>(&INTERNAL_get_contentColor),
    reinterpret_cast<const void*>(&INTERNAL_set_contentColor),
    reinterpret_cast<const void*>(&get_changed),
    reinterpret_cast<const void*>(&set_changed),
    reinterpret_cast<const void*>(&get_enabled),
    reinterpret_cast<const void*>(&set_enabled),
    reinterpret_cast<const void*>(&Internal_GetTooltip),
    reinterpret_cast<const void*>(&Internal_SetTooltip),
    reinterpret_cast<const void*>(&Internal_GetMouseTooltip),
    reinterpret_cast<const void*>(&get_depth),
    reinterpret_cast<const void*>(&set_depth),
    reinterpret_cast<const void*>(&INTERNAL_CALL_DoLabel),
    reinterpret_cast<const void*>(&CallInitializeGUIClipTexture),
    reinterpret_cast<const void*>(&get_blendMaterial),
    reinterpret_cast<const void*>(&get_blitMaterial),
    reinterpret_cast<const void*>(&INTERNAL_CALL_DoButton),
    reinterpret_cast<const void*>(&INTERNAL_CALL_DoToggle),
    reinterpret_cast<const void*>(&Scripting::ReturnTrue),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&INTERNAL_CALL_DoModalWindow),
    reinterpret_cast<const void*>(&INTERNAL_CALL_DoWindow),
    reinterpret_cast<const void*>(&INTERNAL_CALL_DragWindow),
    reinterpret_cast<const void*>(&CallBringWindowToFront),
    reinterpret_cast<const void*>(&CallBringWindowToBack),
    reinterpret_cast<const void*>(&CallFocusWindow),
    reinterpret_cast<const void*>(&UnfocusWindow),
    reinterpret_cast<const void*>(&Internal_BeginWindows),
    reinterpret_cast<const void*>(&Internal_EndWindows),
    reinterpret_cast<const void*>(&CallSetNextControlName),
    reinterpret_cast<const void*>(&GetNameOfFocusedControl),
    reinterpret_cast<const void*>(&CallFocusControl),
    nullptr,
};

// Catches an entry added to one array but not the other; the order of the 36 entries is not
// checked.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineGUIBindings

// The one name of this unit that other code needs; both arrays are static and can be kept by
// address.
void RegisterBindingUnit_KavioEngineGUI()
{
    RegisterBindingUnit(KavioEngineGUIBindings::kNames, KavioEngineGUIBindings::kFunctions);
}
