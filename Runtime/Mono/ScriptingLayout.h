#pragma once

// The managed memory layout the engine reads directly, asked of the runtime
// once it has started (never assumed: on this 64-bit runtime the header is
// two 8-byte words, not two 4-byte ones).
//
// Measured by the start-up on the main thread; read without locking after.

struct ScriptingLayout
{
    int objectHeaderSize = 0;   // where instance data and boxed values start
    int stringLengthOffset = 0; // 32-bit length in UTF-16 units
    int stringCharsOffset = 0;  // the UTF-16 units
    int arrayLengthOffset = 0;  // 32-bit element count of a one-dimensional array
    int arrayDataOffset = 0;    // element 0
};

// Inline so that a binding reading a pointer wrapper or a string pays no
// call for it.
extern ScriptingLayout g_ScriptingLayout;
inline const ScriptingLayout& GetScriptingLayout()
{
    return g_ScriptingLayout;
}

// Asks the started runtime (called by the start-up).
void MeasureScriptingLayout();
