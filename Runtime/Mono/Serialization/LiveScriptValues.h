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

#include <atomic>
#include <cstdint>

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
// The thread's last value the table accepted, accepted again without the
// lock while no value was freed since (every free bumps the generation under
// the table's lock; the table records the generation under it too).
// Constant-initialised, so the inline check reads both without a guard.
struct LastAcceptedScriptValue
{
    const void* value = nullptr;
    const void* kind = nullptr;
    uint64_t generation = ~uint64_t(0);
};
extern constinit thread_local LastAcceptedScriptValue t_LastAcceptedScriptValue;
extern constinit std::atomic<uint64_t> g_LiveScriptValueGeneration;
// The locked lookup, which remembers what it accepts.
bool IsLiveScriptValueInTable(const void* value, const void* kind);

// A null kind accepts a live value of any kind. Inline: the GUI bindings ask
// this on every control call.
inline bool IsLiveScriptValue(const void* value, const void* kind)
{
    const LastAcceptedScriptValue& last = t_LastAcceptedScriptValue;
    if (value && last.value == value &&
        last.generation == g_LiveScriptValueGeneration.load(std::memory_order_acquire) &&
        (!kind || last.kind == kind))
        return true;
    return IsLiveScriptValueInTable(value, kind);
}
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
