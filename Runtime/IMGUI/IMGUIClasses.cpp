/*
 * Routes the engine's GUI calls to the immediate-mode GUI through one static object, which
 * registration installs after the element classes. A behaviour's control-id list crosses the
 * interface as an untyped pointer: created here, handed back at the start of each GUI pass and
 * finally deleted here. A pass is a begin followed by one of two ends, the normal one or the one
 * for an exception, and both work on the shared immediate GUI state.
 */
#include "Runtime/IMGUI/IMGUIClasses.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/IMGUI/GUIElement.h"
#include "Runtime/IMGUI/GUIEventDispatcher.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIText.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Interfaces/GUIStateInterface.h"

namespace
{
class GUIOwner : public GUIStateInterface
{
public:
    void CreateGUIState() override { ::CreateGUIState(); }
    void DeleteGUIState() override
    {
        ::DeleteGUIState();
        CleanupGUIResources();
    }
    bool IsShowingModalWindow() const override
    {
        // With no dispatcher the answer is false, and the immediate state is not consulted either.
        if (!HasGUIEventDispatcher())
            return false;
        const GUIWindowState* windows = GetGUIEventDispatcher().GetPersistentState().windows;
        return (windows && windows->m_ModalWindow) ||
               (HasImmediateGUIState() && GetImmediateGUIState().HasModalWindow());
    }
    void DispatchQueuedEvents() override { GetGUIEventDispatcher().DispatchInputEvents(); }
    bool GetEventUsed() const override { return HasGUIEventDispatcher() && GetGUIEventDispatcher().GetMouseUsed(); }
    void Repaint() override { GetGUIEventDispatcher().Repaint(); }
    void AddGUIBehaviour(BehaviourListNode& node) override { GetGUIEventDispatcher().AddBehaviour(node); }
    void* CreateBehaviourGUIState() override { return new GUIControlIDList(); }
    void DeleteBehaviourGUIState(void* state) override { delete static_cast<GUIControlIDList*>(state); }
    void BeginBehaviourGUI(void* state) override
    {
        ImmediateGUIState& gui = GetImmediateGUIState();
        gui.m_Clip.BeginOnEvent(gui.GetCurrentEvent());
        // Behaviours that pass null all share the one spare list, so their control ids come from
        // the same place.
        gui.BeginOnGUI(state ? *static_cast<GUIControlIDList*>(state) : m_Spare);
    }
    void EndBehaviourGUI() override
    {
        ImmediateGUIState& gui = GetImmediateGUIState();
        gui.EndOnGUI();
        gui.m_Clip.EndOnEvent(gui.GetCurrentEvent());
    }
    void EndBehaviourGUIAfterException() override
    {
        ImmediateGUIState& gui = GetImmediateGUIState();
        // Clips the interrupted code left pushed are dropped here; EndOnEvent would report them as
        // unbalanced.
        gui.m_Clip.Clear();
        gui.EndOnGUI();
    }
    int GetCurrentEventType() const override
    {
        return HasImmediateGUIState() ? GetImmediateGUIState().GetCurrentEvent().type : kGUIEventNone;
    }
    void RenderGUILayer(Object& camera) override
    {
        // The cast is valid only after this check; an object of another class is ignored.
        if (camera.IsDerivedFrom(ClassID::Camera))
            RenderCameraGUILayer(static_cast<Camera&>(camera));
    }

private:
    // The list of a behaviour that has none (never the case for the
    // scripting host's, which makes one first).
    GUIControlIDList m_Spare;
};
GUIOwner s_Owner;
} // namespace

void RegisterIMGUIClasses()
{
    RegisterGUIElementClasses();
    RegisterGUITextureClass();
    RegisterGUITextClass();
    SetGUIStateInterface(&s_Owner);
}
