#pragma once

// Checked calls of managed methods: an invocation record names the method,
// the target (none for static methods), up to ten arguments and the object
// whose id goes with a logged exception; it runs the call and captures the
// exception, which never propagates into engine code.
//
// Records live on the caller's stack for one call. Any thread attached to
// the runtime (a call from another thread is refused and logged).

#include <cstdint>

#include "Runtime/Mono/ScriptingMethodRegistry.h"
#include "Runtime/Mono/ScriptingRuntimeAPI.h"

// Up to ten arguments as the runtime takes them: value arguments point at
// their value word, references are the pointer itself.
struct ScriptingArguments
{
    enum : int
    {
        kMaxArguments = 10
    };
    enum TypeCode : int
    {
        kBoolean = 0,
        kInt = 1,
        kFloat = 2,
        kString = 3,
        kObject = 4,
        kReference = 6
    };

    uint64_t values[kMaxArguments] = {};
    void* pointers[kMaxArguments] = {};
    int typeCodes[kMaxArguments] = {};
    int count = 0;
    // Set when a caller added more than kMaxArguments; the call is refused.
    bool overflowed = false;

    void AddBoolean(bool value);
    void AddInt(int value);
    void AddFloat(float value);
    void AddString(const char* text);
    void AddObject(MonoObject* object);
    void AddReference(void* reference);
    void Clear();

private:
    bool Reserve(int typeCode);
};

class ScriptingInvocationNoArgs
{
public:
    explicit ScriptingInvocationNoArgs(ScriptingMethod* method = nullptr) : m_Method(method) {}
    virtual ~ScriptingInvocationNoArgs() = default;

    // Clears the slot, runs the method and answers its result; a thrown
    // exception lands in the slot and the record, is logged (with the
    // context object) when logging is on, and the result is null.
    virtual MonoObject* Invoke(MonoObject** exception);
    // Null method, a missing target for an instance method or a target for a
    // static one: false with an error naming it.
    virtual bool Check();

    MonoObject* Invoke();
    MonoObject* InvokeChecked();
    bool InvokeBoolean(MonoObject** exception);

    ScriptingMethod* m_Method;
    MonoObject* m_Object = nullptr;
    int m_ContextInstanceID = 0;
    bool m_LogException = true;
    MonoObject* m_Exception = nullptr;

protected:
    MonoObject* Run(void** arguments, MonoObject** exception);
};

class ScriptingInvocation : public ScriptingInvocationNoArgs
{
public:
    explicit ScriptingInvocation(ScriptingMethod* method = nullptr) : ScriptingInvocationNoArgs(method) {}
    // The method found with no filter flags through the MonoManager's registry.
    ScriptingInvocation(const char* assembly, const char* nameSpace, const char* className, const char* methodName);

    MonoObject* Invoke(MonoObject** exception) override;
    // Also: the parameter count equals the argument count, and every object
    // argument is of the parameter's class or derives from it.
    bool Check() override;
    using ScriptingInvocationNoArgs::Invoke;

    // Drops arguments the method does not take; answers its parameter count.
    int AdjustArgumentCount();

    void AddBoolean(bool value) { m_Arguments.AddBoolean(value); }
    void AddInt(int value) { m_Arguments.AddInt(value); }
    void AddFloat(float value) { m_Arguments.AddFloat(value); }
    void AddString(const char* text) { m_Arguments.AddString(text); }
    void AddObject(MonoObject* object) { m_Arguments.AddObject(object); }
    void AddReference(void* reference) { m_Arguments.AddReference(reference); }
    ScriptingArguments& Arguments() { return m_Arguments; }

private:
    ScriptingArguments m_Arguments;
};

namespace Scripting
{
// Static call without target; a thrown exception is logged (no context) and
// the result is then null. `exception` may be null.
MonoObject* CallStaticMethod(MonoMethod* method, void** arguments, MonoObject** exception = nullptr);
// The class searched in "KavioEngine", "KavioEditor" and "KavioEditorInternal"
// through the type resolver, the method by name with any parameter count.
MonoObject* CallStaticMethodByName(const char* className, const char* methodName, void** arguments,
                                   MonoObject** exception = nullptr);
}
