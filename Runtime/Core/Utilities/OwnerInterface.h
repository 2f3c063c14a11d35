#pragma once

// The one shape through which a lower layer calls up into a subsystem that
// owns a step (input clearing its axes on a scene load, audio pausing, the
// graphics device waiting for its thread).
//
// The owner declares its interface once, as a class whose virtual functions
// have bodies: those bodies are the null implementation, the headless and
// absent behaviour (nothing to clear, no sound, no device). A slot always
// holds an implementation, so no call site tests for null:
//
//     class InputInterface { public: virtual ~InputInterface() = default;
//                            virtual void ResetAxes() {} };
//     InputInterface& GetInputInterface();            // never null
//     void SetInputInterface(InputInterface* owner);  // null restores the null one
//
// and defines the two functions with OwnerInterfaceSlot in its .cpp:
//
//     static OwnerInterfaceSlot<InputInterface> s_Input;
//     InputInterface& GetInputInterface() { return s_Input.Get(); }
//     void SetInputInterface(InputInterface* owner) { s_Input.Set(owner); }
//
// The owner installs its implementation at start-up and restores null at
// shut-down; tests install a recording fake and restore null. The installed
// object is owned by its installer and must outlive its installation.
//
// Installing is main-thread only, like the start-up and shut-down that
// install owners. The slot is one atomic pointer, so a thread that reads it
// (the loading thread asking the asset-bundle module or the scripting host)
// sees either the old or the new owner; the caller still orders installation
// before the work that uses it, as start-up does.

#include <atomic>

#include "Runtime/Core/Utilities/Assert.h"

template <class Interface>
class OwnerInterfaceSlot
{
public:
    Interface& Get() const
    {
        Interface* installed = m_Installed.load(std::memory_order_acquire);
        return installed ? *installed : NullImplementation();
    }
    void Set(Interface* owner)
    {
        KAVIO_ASSERT_MAIN_THREAD();
        m_Installed.store(owner, std::memory_order_release);
    }
    bool IsInstalled() const { return m_Installed.load(std::memory_order_acquire) != nullptr; }

    // The interface's own bodies, shared by every slot of the type.
    static Interface& NullImplementation()
    {
        static Interface s_Null;
        return s_Null;
    }

private:
    std::atomic<Interface*> m_Installed{nullptr};
};
