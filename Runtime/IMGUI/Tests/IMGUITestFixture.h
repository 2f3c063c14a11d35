#pragma once

// A fresh class registry per test with the GUI element classes (and what
// they stand on: game objects, cameras, textures, meshes, text), the log
// captured, a fresh GUI state and dispatcher, and native GUI behaviours:
// test doubles whose OnGUI is a function, linked into the dispatcher's list
// and answered for through the dispatcher's behaviour interface.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/IMGUI/GUIEventDispatcher.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/IMGUIClasses.h"
#include "Runtime/IMGUI/Tests/IMGUIClassStartup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Shaders/ShaderClasses.h"
#include "Runtime/Text/TextClasses.h"
#include "Runtime/Textures/Texture.h"

namespace imguitest
{
// One behaviour with OnGUI.
struct NativeGUIBehaviour
{
    std::string name;
    bool useLayout = true;
    int depth = 1; // the GUI depth its OnGUI sets
    std::function<void(ImmediateGUIState&)> onGUI;
    GUIControlIDList ids;
    BehaviourListNode node;
    std::vector<std::string>* log = nullptr;
};

class NativeGUIBehaviours : public GUIBehaviourInterface
{
public:
    bool GetUseGUILayout(BehaviourListNode& node) override { return Find(node).useLayout; }
    GUIControlIDList* GetControlIDList(BehaviourListNode& node) override { return &Find(node).ids; }
    bool DoGUI(BehaviourListNode& node, int useLayout, int) override
    {
        NativeGUIBehaviour& behaviour = Find(node);
        ImmediateGUIState& state = GetImmediateGUIState();
        return RunOnGUI(state, behaviour.ids,
                        [&]
                        {
                            state.m_Depth = behaviour.depth;
                            if (behaviour.log)
                                behaviour.log->push_back(behaviour.name + " " + TypeName(state.GetCurrentEvent().type) +
                                                         (useLayout ? "" : " nolayout"));
                            if (behaviour.onGUI)
                                behaviour.onGUI(state);
                        });
    }
    BehaviourListNode* GetAuthorizationDialog() override { return m_Dialog ? &m_Dialog->node : nullptr; }
    NativeGUIBehaviour& Add(const std::string& name, std::vector<std::string>* log)
    {
        NativeGUIBehaviour& behaviour = Make(name, log);
        GetGUIEventDispatcher().AddBehaviour(behaviour.node);
        return behaviour;
    }
    // The pending authorization request's dialog (in no list); null ends it.
    NativeGUIBehaviour& SetDialog(const std::string& name, std::vector<std::string>* log)
    {
        m_Dialog = &Make(name, log);
        return *m_Dialog;
    }
    void EndDialog() { m_Dialog = nullptr; }
    static std::string TypeName(int type)
    {
        switch (type)
        {
        case kGUIMouseDown:
            return "MouseDown";
        case kGUIMouseUp:
            return "MouseUp";
        case kGUIMouseDrag:
            return "MouseDrag";
        case kGUIKeyDown:
            return "KeyDown";
        case kGUIRepaint:
            return "Repaint";
        case kGUILayout:
            return "Layout";
        case kGUIIgnore:
            return "Ignore";
        case kGUIUsed:
            return "Used";
        default:
            return std::to_string(type);
        }
    }

private:
    NativeGUIBehaviour& Make(const std::string& name, std::vector<std::string>* log)
    {
        m_Behaviours.push_back(std::make_unique<NativeGUIBehaviour>());
        NativeGUIBehaviour& behaviour = *m_Behaviours.back();
        behaviour.name = name;
        behaviour.log = log;
        m_ByNode[&behaviour.node] = &behaviour;
        return behaviour;
    }
    NativeGUIBehaviour& Find(BehaviourListNode& node) { return *m_ByNode.at(&node); }
    std::vector<std::unique_ptr<NativeGUIBehaviour>> m_Behaviours;
    std::map<BehaviourListNode*, NativeGUIBehaviour*> m_ByNode;
    NativeGUIBehaviour* m_Dialog = nullptr;
};

class IMGUITest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        imguitest::RunIMGUIClassStartup(m_ExtraClasses);
        CreateGUIState();
        SetGUIBehaviourInterface(&m_Behaviours);
        m_Log.Listen();
    }
    void TearDown() override
    {
        SetGUIBehaviourInterface(nullptr);
        // The doubles' nodes leave the dispatcher's list with the doubles.
        m_Behaviours = NativeGUIBehaviours();
        DeleteGUIState();
        CleanupGUIResources();
        ResetEngineStateForTests();
    }

    static Event MakeEvent(int type, float x = 0, float y = 0)
    {
        Event event;
        event.type = type;
        event.mousePosition = Vector2f(x, y);
        event.delta = Vector2f(0, 0);
        return event;
    }
    static Event KeyEvent(uint16_t character, int modifiers = 0)
    {
        Event event = MakeEvent(kGUIKeyDown);
        event.character = character;
        event.modifiers = modifiers;
        return event;
    }
    // One input event through the dispatcher.
    static void Dispatch(Event event) { GetGUIEventDispatcher().DispatchEvent(event, true); }
    static void Repaint(Event event = MakeEvent(kGUIRepaint))
    {
        event.type = kGUIRepaint;
        GetGUIEventDispatcher().DispatchEvent(event, false);
    }
    size_t Logged(const std::string& text) const { return m_Log.Count(text); }

    NativeGUIBehaviours m_Behaviours;
    LogCapture m_Log;
    // Set before SetUp: the classes a test adds to the start-up.
    void (*m_ExtraClasses)() = nullptr;
};
} // namespace imguitest
