#pragma once

// The three process-wide matrix stacks (view, world, projection) that the
// scripting API's immediate drawing calls save the device's matrices on.
// Main thread only; reset at start-up (and by the tests' reset).

#include "Runtime/Core/Math/Matrix4x4.h"

class MatrixStack
{
public:
    enum { kStackDepth = 16 };

    MatrixStack() { Reset(); }
    // Depth 1, the bottom matrix the identity.
    void Reset();
    // Refused with "Matrix stack full depth reached" at depth 16.
    void Push(const Matrix4x4f& matrix);
    // Refused with "Matrix stack empty" at depth 1.
    void Pop();
    const Matrix4x4f& GetMatrix() const { return m_Matrices[m_Depth - 1]; }
    int GetDepth() const { return m_Depth; }

private:
    Matrix4x4f m_Matrices[kStackDepth];
    int m_Depth;
};

MatrixStack& GetViewMatrixStack();
MatrixStack& GetWorldMatrixStack();
MatrixStack& GetProjectionMatrixStack();

// The scripting push: the current device's view, world and projection.
void PushDeviceMatrices();
// The scripting pop: pops the three stacks and sets view, world and
// projection on the device, in that order.
void PopDeviceMatrices();
// Saves the matrices, invalidates the device's state, restores them.
void InvalidateDeviceStateKeepingMatrices();
