#pragma once

// The native values behind managed value wrappers whose addresses scripts
// can hand back to the engine (a style, its states and offsets, an event):
// every one the runtime makes is noted until it is freed, so that a pointer
// a wrapper holds is used only when it is one of them of the expected kind.
// A value can also lend out addresses inside itself (a style's states), which
// count as live values of their own kind until the owner is freed.
//
// Any thread: managed finalizers free values on the collector's thread.
// Noting, checking and freeing are serialised by one lock; a checked value
// may still be freed by another thread afterwards (the managed side keeps a
// wrapper alive while it calls through it).

// A value type opts in by specialising kTrackScriptValue next to its
// definition; the address of kScriptValueKind<V> names its kind.
template <class V>
inline constexpr bool kTrackScriptValue = false;
template <class V>
inline constexpr char kScriptValueKind = 0;

typedef void (*ScriptValueDestroyFunction)(void* value);

void NoteLiveScriptValue(void* value, const void* kind, ScriptValueDestroyFunction destroy);
// An address inside a live value, live as `kind` until the owner is freed.
void NoteLentScriptValue(void* value, const void* kind, const void* owner);
// A null kind accepts a live value of any kind.
bool IsLiveScriptValue(const void* value, const void* kind);
// Frees a noted value with its own function (and forgets what it lent);
// false, and nothing freed, for any other address, lent ones included.
bool DestroyLiveScriptValue(void* value);
// How many values are noted (tests).
int CountLiveScriptValues();

template <class V>
V* NewLiveScriptValue()
{
    V* value = new V();
    NoteLiveScriptValue(value, &kScriptValueKind<V>, [](void* p) { delete static_cast<V*>(p); });
    return value;
}

template <class V>
V* NewLiveScriptValueCopy(const V& source)
{
    V* value = new V(source);
    NoteLiveScriptValue(value, &kScriptValueKind<V>, [](void* p) { delete static_cast<V*>(p); });
    return value;
}

template <class V>
bool IsLiveScriptValueOf(const void* value)
{
    return value && IsLiveScriptValue(value, &kScriptValueKind<V>);
}
