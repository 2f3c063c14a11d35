#pragma once

// What the OpenGL ES 3.0 tests share: the 3.0 libraries loaded, both typed
// tables filled and the device's EGL context (a 64 x 64 surfaceless pbuffer
// on Mesa's OpenGL ES 3.2) made current, with a fresh engine state and the
// log listened to around each test.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

#include "Runtime/GfxDevice/GLES30/GLES30Context.h"
#include "Runtime/GfxDevice/GLES30/GLES30Functions.h"
#include "Runtime/GfxDevice/OpenGL/GLESEntryPoints.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLESTestSupport.h"
#include "Runtime/GfxDevice/Tests/GfxTestSupport.h"

inline void LoadGLES30ForTests()
{
    ASSERT_TRUE(LoadGLES30EntryPoints());
    ASSERT_TRUE(FillGLESEntryPoints());
    ASSERT_TRUE(FillGLES30EntryPoints());
}

class GLES30ContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        GfxLog::Listen();
        LoadGLES30ForTests();
        ASSERT_TRUE(CreateEGLContextGLES30(nullptr)) << LogWithoutLoaderLines();
        PinMesaDriverForTests();
    }
    void TearDown() override
    {
        DestroyEGLContextGLES30();
        CloseLogFile();
        std::remove(GfxLog::Path().c_str());
        ResetEngineStateForTests();
    }
};

// Counts the calls of one typed entry while it lives, then puts the entry back.
template <class Table, class F> class CallCounter;
template <class Table, class R, class... A> class CallCounter<Table, R (*)(A...)>
{
public:
    using Function = R (*)(A...);
    explicit CallCounter(Function& entry) : m_Entry(entry), m_Saved(entry)
    {
        Real() = entry;
        Count() = 0;
        entry = &Forward;
    }
    ~CallCounter() { m_Entry = m_Saved; }
    int Calls() const { return Count().load(); }

private:
    static Function& Real()
    {
        static Function s_Real;
        return s_Real;
    }
    // Atomic: behind the render thread the calls are counted there.
    static std::atomic<int>& Count()
    {
        static std::atomic<int> s_Count;
        return s_Count;
    }
    static R Forward(A... args)
    {
        ++Count();
        return Real()(args...);
    }
    Function& m_Entry;
    Function m_Saved;
};
// One counter type per entry (the tag keeps their statics apart).
#define KAVIO_COUNT_GLES_CALLS(variable, table, entry)                                                                 \
    struct variable##Tag;                                                                                              \
    CallCounter<variable##Tag, decltype(table.entry)> variable(table.entry)
