#pragma once

// What the game-object layer asks of the scripting host: the script of a
// scripting class, the attribute answers (required types, the class that
// disallows multiple inclusion), script states, class names and managed
// wrappers. The scripting host installs its implementation when it starts;
// until then (and in builds without scripting) the default answers "no
// script classes": every lookup is null or empty, so script behaviours are
// never planned and no attribute rule applies.
//
// Classes and scripts are opaque to this layer: ScriptingClass is the host's
// class handle, a script is the host's MonoScript object (an Object).
//
// Main thread only (script calls). The host is owned by its installer and
// must outlive its installation.

#include <string>
#include <vector>

class Object;
struct ScriptingClass;
namespace Kavio
{
class Component;
}

class ScriptingHostServices
{
public:
    virtual ~ScriptingHostServices() {}

    // The MonoScript of a scripting class, or null.
    virtual Object* FindScriptForClass(ScriptingClass*) { return nullptr; }
    // The scripting class of a script class name (no namespace), or null.
    virtual ScriptingClass* FindScriptClassByName(const char*) { return nullptr; }
    // A script's state for adding: 0 ready, -1 not compiled, -3 file name
    // differs, -4 abstract, -5 interface, -6 generic, other: not derived.
    virtual int GetScriptState(Object*) { return 0; }
    virtual bool IsEditorScript(Object*) { return false; }
    virtual std::string GetScriptName(Object*) { return std::string(); }
    // The scripting class of a script, or null.
    virtual ScriptingClass* GetClassOfScript(Object*) { return nullptr; }

    // "GetRequiredComponents": the types the class requires, in array order.
    virtual void GetRequiredComponents(ScriptingClass*, std::vector<ScriptingClass*>&) {}
    // "GetParentTypeDisallowingMultipleInclusion": the class itself or a base
    // carrying the restriction, or null.
    virtual ScriptingClass* GetParentTypeDisallowingMultipleInclusion(ScriptingClass*) { return nullptr; }

    // The scripting class of a script behaviour (null when it has none).
    virtual ScriptingClass* GetScriptClassOfBehaviour(Kavio::Component*) { return nullptr; }
    // The managed class bound to a native class id, or null.
    virtual ScriptingClass* GetScriptingClassForClassID(int) { return nullptr; }
    // True when klass is base or derives from it, interfaces included.
    virtual bool IsSubclassOf(ScriptingClass* klass, ScriptingClass* base) { return klass && klass == base; }
    virtual std::string GetClassName(ScriptingClass*) { return std::string(); }
    virtual std::string GetClassNamespace(ScriptingClass*) { return std::string(); }
    // The script-behaviour base class (MonoBehaviour's managed class), or null.
    virtual ScriptingClass* GetScriptBehaviourBaseClass() { return nullptr; }

    // Gives a new script behaviour its script (when known) or scripting class.
    virtual void SetScript(Kavio::Component*, Object*, ScriptingClass*) {}
    // True while the script behaviour is itself being destroyed.
    virtual bool IsBehaviourBeingDestroyed(Kavio::Component*) { return false; }
    // Creates, registers and awakens a MonoScript bound to the class (null when
    // scripting is absent).
    virtual Object* CreateScriptForClass(ScriptingClass*) { return nullptr; }

    // Managed-side conversions for the script entry points.
    virtual ScriptingClass* GetClassFromSystemType(void*) { return nullptr; }
    // The managed wrapper of an object, or null.
    virtual void* ScriptingWrapperFor(Object*) { return nullptr; }
    // Raises the engine's scripting exception (a pending exception: the native
    // caller returns afterwards).
    virtual void RaiseKavioException(const std::string&) {}
};

// The installed host, or the "no script classes" default.
ScriptingHostServices& GetScriptingHostServices();
// Null restores the default.
void SetScriptingHostServices(ScriptingHostServices* host);
