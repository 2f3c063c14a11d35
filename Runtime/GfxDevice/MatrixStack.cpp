#include "Runtime/GfxDevice/MatrixStack.h"

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
MatrixStack s_ViewStack;
MatrixStack s_WorldStack;
MatrixStack s_ProjectionStack;

void ResetStacks()
{
    s_ViewStack.Reset();
    s_WorldStack.Reset();
    s_ProjectionStack.Reset();
}

bool s_MatrixStackResetRegistered = RegisterStateReset(&ResetStacks, 0);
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
    return s_ViewStack;
}
MatrixStack& GetWorldMatrixStack()
{
    return s_WorldStack;
}
MatrixStack& GetProjectionMatrixStack()
{
    return s_ProjectionStack;
}

void PushDeviceMatrices()
{
    GfxDevice& device = GetGfxDevice();
    s_ViewStack.Push(Matrix4x4f(device.GetViewMatrix()));
    s_WorldStack.Push(Matrix4x4f(device.GetWorldMatrix()));
    s_ProjectionStack.Push(Matrix4x4f(device.GetProjectionMatrix()));
}

void PopDeviceMatrices()
{
    s_ViewStack.Pop();
    s_WorldStack.Pop();
    s_ProjectionStack.Pop();
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(s_ViewStack.GetMatrix().GetPtr());
    device.SetWorldMatrix(s_WorldStack.GetMatrix().GetPtr());
    device.SetProjectionMatrix(s_ProjectionStack.GetMatrix());
}

void InvalidateDeviceStateKeepingMatrices()
{
    PushDeviceMatrices();
    GetGfxDevice().InvalidateState();
    PopDeviceMatrices();
}
