/*
 * Keeps copies of the device's view, world and projection matrices on three fixed-size stacks, so
 * that code can change or invalidate device state and then put the matrices back. The device-level
 * push and pop move all three stacks together, which keeps their depths equal as long as nobody
 * pushes on a single stack through its getter.
 */
#include "Runtime/GfxDevice/MatrixStack.h"

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// Everything this file keeps for the process, as it is at process start
// (each stack one identity deep).
struct MatrixStackState
{
    MatrixStack view;
    MatrixStack world;
    MatrixStack projection;
};
MatrixStackState s_MatrixStackState;

void ResetMatrixStackState()
{
    s_MatrixStackState = MatrixStackState();
}
const bool s_MatrixStackStateResetRegistered = RegisterStateReset(ResetMatrixStackState, kStateResetGraphicsDevice);
} // namespace

void MatrixStack::Reset()
{
    m_Depth = 1;
    m_Matrices[0] = Matrix4x4f::identity;
}

void MatrixStack::Push(const Matrix4x4f& matrix)
{
    if (m_Depth >= kStackDepth)
    {
        ErrorString("Matrix stack full depth reached");
        return;
    }
    // The matrix goes into the current top slot before the depth grows, so the matching Pop
    // uncovers it. From depth 1, Push fills slot 0 and moves to depth 2; Pop returns to depth 1
    // and GetMatrix reads slot 0 again.
    m_Matrices[m_Depth - 1] = matrix;
    ++m_Depth;
}

void MatrixStack::Pop()
{
    if (m_Depth <= 1)
    {
        ErrorString("Matrix stack empty");
        return;
    }
    --m_Depth;
}

MatrixStack& GetViewMatrixStack()
{
    return s_MatrixStackState.view;
}
MatrixStack& GetWorldMatrixStack()
{
    return s_MatrixStackState.world;
}
MatrixStack& GetProjectionMatrixStack()
{
    return s_MatrixStackState.projection;
}

void PushDeviceMatrices()
{
    GfxDevice& device = GetGfxDevice();
    s_MatrixStackState.view.Push(Matrix4x4f(device.GetViewMatrix()));
    s_MatrixStackState.world.Push(Matrix4x4f(device.GetWorldMatrix()));
    s_MatrixStackState.projection.Push(Matrix4x4f(device.GetProjectionMatrix()));
}

void PopDeviceMatrices()
{
    s_MatrixStackState.view.Pop();
    s_MatrixStackState.world.Pop();
    s_MatrixStackState.projection.Pop();
    GfxDevice& device = GetGfxDevice();
    // Runs even after a refused pop, when the bottom matrix is what the device gets.
    device.SetViewMatrix(s_MatrixStackState.view.GetMatrix().GetPtr());
    device.SetWorldMatrix(s_MatrixStackState.world.GetMatrix().GetPtr());
    device.SetProjectionMatrix(s_MatrixStackState.projection.GetMatrix());
}

void InvalidateDeviceStateKeepingMatrices()
{
    PushDeviceMatrices();
    GetGfxDevice().InvalidateState();
    PopDeviceMatrices();
}
