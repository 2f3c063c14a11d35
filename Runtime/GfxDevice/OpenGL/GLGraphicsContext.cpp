/*
 * Switches, presents and destroys WGL contexts while keeping three things in step: the thread's
 * current WGL context, the current and master records of the window layer, and the device's
 * bindings and cached state. ActivateGraphicsContext does the bare switch, and
 * MakeGraphicsContextCurrent adds ownership and notification for the main thread. Present and the
 * teardown functions borrow ownership through a scope object instead. Ordinary contexts are
 * destroyed while the master still exists, so that the thread has a context to fall back to; the
 * master goes last.
 */
#include "Runtime/GfxDevice/OpenGL/GLGraphicsContext.h"

#include <cstdint>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/OpenGL/GLEntryPoints.h"
#include "Runtime/Platform/Windows/WinUtils.h"

namespace
{
// Holds the context for the operations made from another thread than the
// device's (the main thread while the render thread owns the context).
class ContextOwnershipScope
{
public:
    // Borrows only when there is a device and this is not its thread; on the device's own thread,
    // or without a device, the scope does nothing.
    ContextOwnershipScope() : m_Borrowed(IsGfxDeviceCreated() && !IsGfxDeviceThread())
    {
        if (m_Borrowed)
            GetGfxDevice().AcquireContextOwnership();
    }
    ~ContextOwnershipScope()
    {
        if (m_Borrowed)
            GetGfxDevice().ReleaseContextOwnership();
    }

private:
    // Decided once at construction, so the destructor releases exactly when the constructor
    // acquired, whatever the conditions say by then.
    bool m_Borrowed;
};

void RebindRealDevice()
{
    if (IsGfxDeviceCreated())
        GetRealGfxDevice().RebindAfterContextSwitch();
}

// Erases the entry only if it still holds this very record, so another record registered under the
// same handle value survives. It must run before the record is deleted, since it reads the handle
// from it.
void RemoveFromRegistry(GLContext* context)
{
    std::map<HGLRC, GLContext*>& contexts = GetGLContexts();
    auto it = contexts.find(context->rc);
    if (it != contexts.end() && it->second == context)
        contexts.erase(it);
}
} // namespace

GraphicsContextHandle GetMasterGraphicsContext()
{
    return GetMasterGLContext();
}

void SetMasterGraphicsContext(GraphicsContextHandle context)
{
    SetMasterGLContext(context);
}

GraphicsContextHandle GetCurrentGraphicsContext()
{
    return GetCurrentGLContext();
}

void SetCurrentGraphicsContext(GraphicsContextHandle context)
{
    SetCurrentGLContext(context);
}

bool ActivateGraphicsContext(GraphicsContextHandle context, int flags)
{
    // Both flags are opt-outs: 0 rebinds and invalidates, 1 (kGLActivateNoInvalidate) only
    // rebinds, 2 (kGLActivateNoRebind) only invalidates, and 3 does neither. The first rebind acts
    // on the context being left, so it has to come before the switch.
    const bool rebind = (flags & kGLActivateNoRebind) == 0;
    if (rebind)
        RebindRealDevice();

    bool result = true;
    // A null context gives two null handles, and wglMakeCurrent with those leaves the thread
    // without a context.
    HDC targetDC = context ? context->dc : nullptr;
    HGLRC targetRC = context ? context->rc : nullptr;
    if (wglGetCurrentDC() != targetDC && wglGetCurrentContext() != targetRC)
    {
        if (!wglMakeCurrent(targetDC, targetRC))
        {
            PrintToLog("GLContext: failed to activate %x: %s\n", unsigned(uintptr_t(targetRC)),
                       WinErrorToString(int(GetLastError())).c_str());
            // No early return: the second rebind and the invalidation below still run after a
            // failed switch.
            result = false;
        }
    }

    if (rebind)
        RebindRealDevice();
    // The cached state describes the context that was left; kept across a switch, it could make
    // the device take a state for set that the new context does not have.
    if ((flags & kGLActivateNoInvalidate) == 0 && IsGfxDeviceCreated())
        GetRealGfxDevice().InvalidateState();
    return result;
}

bool MakeGraphicsContextCurrent(GraphicsContextHandle context, bool noDeviceNotification, int flags)
{
    // On other threads, or before the device exists, this function is a plain
    // ActivateGraphicsContext.
    const bool notify = CurrentThreadIsMainThread() && IsGfxDeviceCreated();
    // WGL lets a context be current on one thread at a time, so ownership has to be taken before
    // the switch and held until it is over.
    if (notify)
        GetGfxDevice().AcquireContextOwnership();
    const bool result = ActivateGraphicsContext(context, flags);
    if (notify)
        GetGfxDevice().ReleaseContextOwnership();
    // Comes after the release, so the device is told once the main thread has given the context
    // back. It is told even when the switch failed.
    if (notify && !noDeviceNotification)
        GetGfxDevice().SetActiveContext(context);
    return result;
}

bool ActivateMasterGraphicsContext()
{
    GraphicsContextHandle master = GetMasterGraphicsContext();
    if (!master)
    {
        // Nothing to activate: the device has not made its master yet.
        ErrorString("!ctx.IsValid()");
        return false;
    }
    return MakeGraphicsContextCurrent(master, false, 0);
}

int PresentGraphicsContext(GraphicsContextHandle context)
{
    ContextOwnershipScope ownership;
    if (!context)
        return 0;
    // The error code is read directly after the swap, and the return value is complete before the
    // scope's destructor runs, so releasing ownership cannot overwrite it.
    return SwapBuffers(context->dc) ? 0 : int(GetLastError());
}

void DestroyGraphicsContext(GraphicsContextHandle& context)
{
    ContextOwnershipScope ownership;
    GraphicsContextHandle master = GetMasterGraphicsContext();
    // The null test keeps a null handle from matching a missing master and being reported as an
    // error.
    if (context && context == master)
    {
        // The master goes only with the device (DestroyMasterGraphicsContext):
        // every other context shares its objects through it.
        ErrorString("GetMasterGraphicsContext () == contextHandle");
        return;
    }
    if (!context)
        return;
    // Moves the current record off the dying context first, so nobody can fetch it once it is
    // deleted. Without a master the current record becomes null.
    if (GetCurrentGraphicsContext() == context)
        SetCurrentGraphicsContext(master);
    RemoveFromRegistry(context);
    // Remembers what the thread had, because the device's unbinding below makes the dying context
    // current. Destroying B while A is current goes A, B, A; destroying A itself ends in the
    // master.
    HDC previousDC = wglGetCurrentDC();
    HGLRC previousRC = wglGetCurrentContext();
    if (IsGfxDeviceCreated())
    {
        // Leave nothing of the device bound in the context that goes.
        wglMakeCurrent(context->dc, context->rc);
        GetRealGfxDevice().RebindAfterContextSwitch();
    }
    if (previousRC == context->rc && master)
    {
        // The thread drew into this context: it goes on in the master's, not
        // in no context at all.
        previousDC = master->dc;
        previousRC = master->rc;
    }
    // Skips the switch when the wanted context is already current, for instance when there is no
    // device and the context was not in use on this thread.
    if (previousRC != wglGetCurrentContext())
        wglMakeCurrent(previousDC, previousRC);
    // Still true when there is no master to fall back to or the switch above failed. The context
    // is then released before it is deleted.
    if (wglGetCurrentContext() == context->rc)
        wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context->rc);
    if (context->window)
        ReleaseDC(context->window, context->dc);
    delete context;
    // Nulls only the caller's variable; other copies of the handle now dangle.
    context = nullptr;
}

GraphicsContextHandle ReturnToMasterGraphicsContext()
{
    // The calls below may take ownership again inside this scope, so acquire and release on the
    // device can nest.
    ContextOwnershipScope ownership;
    GraphicsContextHandle master = GetMasterGraphicsContext();
    GraphicsContextHandle current = GetCurrentGraphicsContext();
    if (current != master)
    {
        if (current)
        {
            // Waits for the commands of the context that is about to go. The entry is null before
            // the table is loaded and after its reset, hence the test.
            if (gGL.Finish)
                gGL.Finish();
            // Leaves the context before destroying it, so the device is rebound and notified while
            // the old record is still valid.
            MakeGraphicsContextCurrent(master, false, 0);
            DestroyGraphicsContext(current);
        }
        // Also covers the case where no context was current and the block above was skipped.
        SetCurrentGraphicsContext(master);
    }
    return GetCurrentGraphicsContext();
}

void DestroyMasterGraphicsContext()
{
    ContextOwnershipScope ownership;
    GraphicsContextHandle master = GetMasterGraphicsContext();
    if (!master)
        return;
    // Unlinks the master first, while its handle can still be read, then takes things down in
    // dependency order: context, device context, window, window class.
    RemoveFromRegistry(master);
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(master->rc);
    if (master->window)
    {
        ReleaseDC(master->window, master->dc);
        // Windows lets only the thread that created a window destroy it, so this teardown belongs
        // on the thread that made the hidden window.
        DestroyWindow(master->window);
    }
    // Has to follow DestroyWindow: a window class cannot be unregistered while a window of it
    // exists.
    UnregisterWindowClass(GetMasterContextClassName().c_str());
    // Both records are cleared before the delete, so the getters return null afterwards and not a
    // dangling pointer.
    if (GetCurrentGraphicsContext() == master)
        SetCurrentGraphicsContext(nullptr);
    SetMasterGraphicsContext(nullptr);
    delete master;
}
