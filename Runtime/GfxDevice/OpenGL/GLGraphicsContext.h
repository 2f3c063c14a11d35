#pragma once

// The desktop OpenGL device's view of its contexts: every context shares its
// objects with one master context (made on a hidden window by the window
// layer, which also keeps the registry, Runtime/Platform/Windows/GLContext.h);
// one of them is the current context, the one rendering and presentation go
// to. This file switches the calling thread's context with the device kept in
// step (rebinding before and after, invalidating its state cache), presents
// and tears contexts down.
//
// The thread that owns the context. With the render thread the main thread
// borrows it between AcquireContextOwnership and ReleaseContextOwnership of
// the main-thread device, which the operations below wrap around every
// switch, present and destruction they make from the main thread.

#include "Runtime/Platform/Windows/GLContext.h"

// A context record; null means no context.
typedef GLContext* GraphicsContextHandle;

GraphicsContextHandle GetMasterGraphicsContext();
void SetMasterGraphicsContext(GraphicsContextHandle context);
GraphicsContextHandle GetCurrentGraphicsContext();
void SetCurrentGraphicsContext(GraphicsContextHandle context);

// Flags of the activation.
enum
{
    kGLActivateNoInvalidate = 1, // the device state stays cached
    kGLActivateNoRebind = 2,     // the device is not rebound before and after
    kGLActivateFlag8 = 8         // no effect here
};

// Makes the context current on the calling thread (unless the thread's
// current device or rendering context already is the target's), rebinding
// and invalidating the real device as the flags say. False when the switch
// failed ("GLContext: failed to activate %x: %s\n" logged).
bool ActivateGraphicsContext(GraphicsContextHandle context, int flags);
// ActivateGraphicsContext wrapped in the context ownership of the main
// thread; unless noDeviceNotification, the main-thread device then hears of
// the new context (SetActiveContext), so a render thread switches too.
bool MakeGraphicsContextCurrent(GraphicsContextHandle context, bool noDeviceNotification, int flags);
// MakeGraphicsContextCurrent(master, false, 0); "!ctx.IsValid()" without one.
bool ActivateMasterGraphicsContext();
// Swaps the context's buffers; 0 for a null context or a swap that worked,
// else the system error code.
int PresentGraphicsContext(GraphicsContextHandle context);
// Destroys a context that is not the master and nulls the handle; the
// master becomes current when it was the current one.
void DestroyGraphicsContext(GraphicsContextHandle& context);
// Destroys the current context when it is not the master and makes the
// master current; returns the current context.
GraphicsContextHandle ReturnToMasterGraphicsContext();
// The final teardown (the device's destruction): the master, its hidden
// window and its window class.
void DestroyMasterGraphicsContext();
