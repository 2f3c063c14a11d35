#pragma once

// Animation events: a script method named by a clip, called when playback
// passes a point in time, with at most one argument taken from the event.
//
// Firing offers the event to every script behaviour of the animated game
// object, enabled or not, in component order (the list is read afresh at each
// step, so behaviours a called method adds or removes are seen). A method
// takes no parameter or one of float, int, string, an enumeration, Object (or
// a class derived from it) or AnimationEvent; any other signature is refused
// with "Failed to call AnimationEvent %s of class %s. ..." and not called.
// While the method runs, immediate destruction is forbidden and the event
// carries the firing legacy state; a managed AnimationEvent handed to the
// method reads the clip's own event during the call and is out of scope
// afterwards.
//
// Main thread: script calls.

#include <string>

#include "Runtime/Core/Objects/PPtr.h"

class AnimationState;
class MonoBehaviour;
namespace Kavio
{
class Component;
}

struct AnimationEvent
{
    float time = 0.0f;
    std::string functionName;
    std::string data; // the string argument
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int intParameter = 0;
    int messageOptions = 0; // kept and shown to scripts; firing does not read it
    // The legacy state that fires the event, set only while its method runs.
    AnimationState* stateSender = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The event to the component's game object: false (nothing called) when the
// game object is not active in its hierarchy, else true after every script
// behaviour was offered it.
bool FireAnimationEvent(AnimationEvent& event, AnimationState* state, Kavio::Component& component);
// The event to one behaviour: false when it has no script instance or its
// class no method of that name; true otherwise, called or refused.
bool InvokeAnimationEvent(AnimationEvent& event, MonoBehaviour& behaviour, AnimationState* state);

// The managed AnimationEvent objects: each holds a native event and a flag
// that says whether it owns it (made by a script, may be changed) or reads
// one handed to a callback (may only be read). The bindings make and free
// them; the callback's object loses its event when the call returns.
struct ManagedAnimationEventRecord
{
    AnimationEvent* event;
    int ownership; // 1: owned by the managed object
};
