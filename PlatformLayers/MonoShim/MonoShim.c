// The scripting runtime library the player loads from the data folder's
// "Mono" folder. It links Debian's Mono (libmonosgen-2.0) and defines the
// entry points the engine resolves that this Mono does not export, so every
// name of the engine's runtime table resolves by dlsym from this one library
// (dlsym on its handle searches it first, then libmonosgen).
//
// What each definition does on this runtime is stated at the definition.
// The runtime's own threads are stopped and joined by mono_jit_cleanup in
// Mono 6.8, which is why the separate shut-down steps have nothing left to do.
//
// Built a second time with KAVIO_MONO_SHIM_WITHOUT_THREE_FOR_TESTS: that copy
// lacks three of the names, for the loader's missing-export path.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/mono-debug.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>
#include <mono/metadata/threads.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/tokentype.h>
#include <mono/utils/mono-dl-fallback.h>
#include <mono/utils/mono-publib.h>

#define SHIM_EXPORT __attribute__((visibility("default")))

// Exported by libmonosgen but not declared in its public headers: the
// runtime's record of the calling thread, null for a thread it does not know.
extern void* mono_thread_internal_current(void);

// ---- shut-down and runtime options ---------------------------------------

// mono_jit_cleanup suspends, stops and joins the runtime's other threads and
// its thread pool; these steps before it have no separate effect here.
SHIM_EXPORT void mono_thread_suspend_all_other_threads(void) {}
SHIM_EXPORT void mono_thread_pool_cleanup(void) {}
SHIM_EXPORT void mono_threads_set_shutting_down(void) {}

// This runtime has neither the verifier modes nor the Core CLR security
// modes: every assembly runs with full trust, as mode 0 ("off") asks.
static int s_VerifierMode;
static int s_SecurityMode;
SHIM_EXPORT void mono_verifier_set_mode(int mode) { s_VerifierMode = mode; }
SHIM_EXPORT void mono_security_set_mode(int mode) { s_SecurityMode = mode; }

// No socket policy server: the flag is recorded only.
static mono_bool s_SocketSecurityEnabled;
SHIM_EXPORT void mono_kavio_socket_security_enabled_set(mono_bool enabled) { s_SocketSecurityEnabled = enabled; }

// Structured exception handling does not exist on Linux: the handler lets
// every exception pass (EXCEPTION_CONTINUE_SEARCH), the setter records.
typedef void (*KavioUnhandledExceptionHandler)(void*);
static KavioUnhandledExceptionHandler s_UnhandledExceptionHandler;
SHIM_EXPORT int mono_kavio_seh_handler(void* exceptionPointers) { (void)exceptionPointers; return 0; }
SHIM_EXPORT void mono_kavio_set_unhandled_exception_handler(KavioUnhandledExceptionHandler handler) { s_UnhandledExceptionHandler = handler; }

// The process arguments as scripts see them (Environment.GetCommandLineArgs).
SHIM_EXPORT void mono_set_commandline_arguments(int argc, const char* argv[], const char* baseDirectory)
{
    (void)baseDirectory;
    static const char* s_Empty[] = {"", NULL};
    mono_runtime_set_main_args(argc, (char**)(argv ? argv : s_Empty));
}

// Unhandled exceptions on threads other than the main thread: this runtime
// keeps its own policy; the requested one is recorded.
static int s_UnhandledExceptionPolicy;
SHIM_EXPORT void mono_runtime_unhandled_exception_policy_set(int policy) { s_UnhandledExceptionPolicy = policy; }

// Assemblies already loaded are found by simple name whatever this flag says.
static mono_bool s_IgnoreVersionAndKey;
SHIM_EXPORT void mono_set_ignore_version_and_key_when_finding_assemblies_already_loaded(mono_bool value) { s_IgnoreVersionAndKey = value; }

#ifndef KAVIO_MONO_SHIM_WITHOUT_THREE_FOR_TESTS
static char* s_EmbeddingHostName;
SHIM_EXPORT void mono_kavio_set_embeddinghostname(const char* name)
{
    free(s_EmbeddingHostName);
    s_EmbeddingHostName = name ? strdup(name) : NULL;
}
#endif

// Strings and buffers the runtime allocates.
#ifndef KAVIO_MONO_SHIM_WITHOUT_THREE_FOR_TESTS
SHIM_EXPORT void g_free(void* memory) { mono_free(memory); }
#endif

// ---- the runtime's names for native helpers ------------------------------

// The engine opens this library in a scope of its own, and the runtime it
// links comes with it. The class libraries' native helpers (the
// "System.Native" of number formatting, the POSIX helper), which the runtime
// opens later, resolve the runtime's own names from the global scope: the
// runtime is promoted there as soon as this library is loaded.
__attribute__((constructor)) static void PromoteRuntimeToGlobalScope(void)
{
    dlopen("libmonosgen-2.0.so.1", RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL);
}

// ---- file and line of managed frames ---------------------------------------

// The runtime reads the symbol file beside an assembly (the compiler's
// ".mdb") as it loads the assembly, so that stack traces name the source
// file and line of each frame. It must know before the first assembly
// loads, which is why this runs when the library is loaded. An assembly
// without a symbol file is run as before; frames of it name no file.
__attribute__((constructor)) static void ReadSymbolFilesOfAssemblies(void)
{
    mono_debug_init(MONO_DEBUG_FORMAT_MONO);
}

// ---- native plug-in search -------------------------------------------------

// The engine's callback maps a plug-in name of a DllImport to the path to
// load; it is installed as a library-loading fallback of the runtime.
typedef const char* (*KavioFindPluginCallback)(const char* name);
static KavioFindPluginCallback s_FindPlugin;
static MonoDlFallbackHandler* s_FindPluginFallback;

static void* FindPluginLoad(const char* name, int flags, char** error, void* userData)
{
    (void)flags; (void)error; (void)userData;
    const char* path = s_FindPlugin ? s_FindPlugin(name) : NULL;
    return path ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : NULL;
}
static void* FindPluginSymbol(void* handle, const char* name, char** error, void* userData)
{
    (void)error; (void)userData;
    return dlsym(handle, name);
}
static void* FindPluginClose(void* handle, void* userData)
{
    (void)userData;
    dlclose(handle);
    return NULL;
}

SHIM_EXPORT void mono_set_find_plugin_callback(KavioFindPluginCallback callback)
{
    s_FindPlugin = callback;
    if (callback && !s_FindPluginFallback)
        s_FindPluginFallback = mono_dl_fallback_register(FindPluginLoad, FindPluginSymbol, FindPluginClose, NULL);
}

// ---- threads and domains ----------------------------------------------------

// The engine asks the current thread's runtime object to test whether a
// thread is attached; this runtime asserts for a thread it does not know, so
// the library answers null for such a thread itself.
SHIM_EXPORT MonoThread* mono_thread_current(void)
{
    static MonoThread* (*s_Runtime)(void);
    if (!s_Runtime)
        s_Runtime = (MonoThread* (*)(void))dlsym(RTLD_NEXT, "mono_thread_current");
    if (!mono_thread_internal_current())
        return NULL;
    return s_Runtime();
}

// One domain: there are no cross-domain references to count.
SHIM_EXPORT void mono_thread_push_appdomain_ref(MonoDomain* domain) { (void)domain; }
SHIM_EXPORT void mono_thread_pop_appdomain_ref(void) {}

SHIM_EXPORT mono_bool mono_gchandle_is_in_domain(uint32_t handle, MonoDomain* domain)
{
    MonoObject* target = mono_gchandle_get_target(handle);
    return target ? mono_object_get_domain(target) == domain : domain == mono_get_root_domain();
}

// ---- assemblies, classes and loader errors -----------------------------------

// Tests that the text is a well-formed assembly name. The parsed record of
// this runtime is private to it, so the caller's record is left untouched.
SHIM_EXPORT mono_bool mono_assembly_name_parse(const char* name, MonoAssemblyName* result)
{
    (void)result;
    MonoAssemblyName* parsed = name ? mono_assembly_name_new(name) : NULL;
    if (!parsed)
        return 0;
    mono_assembly_name_free(parsed);
    mono_free(parsed);
    return 1;
}

// A generic type definition such as List`1 (not a constructed List<int>):
// asked of the class's reflection type.
SHIM_EXPORT mono_bool mono_class_is_generic(MonoClass* klass)
{
    MonoReflectionType* type = mono_type_get_object(mono_domain_get(), mono_class_get_type(klass));
    if (!type)
        return 0;
    MonoMethod* getter = mono_class_get_method_from_name(mono_object_get_class((MonoObject*)type), "get_IsGenericTypeDefinition", 0);
    if (!getter)
        return 0;
    MonoObject* exception = NULL;
    MonoObject* result = mono_runtime_invoke(getter, type, NULL, &exception);
    return !exception && result && *(mono_bool*)mono_object_unbox(result);
}

// A constructed generic class (List<int>).
SHIM_EXPORT mono_bool mono_class_is_inflated(MonoClass* klass)
{
    return mono_type_get_type(mono_class_get_type(klass)) == MONO_TYPE_GENERICINST;
}

#ifndef KAVIO_MONO_SHIM_WITHOUT_THREE_FOR_TESTS
SHIM_EXPORT mono_bool mono_kavio_class_is_interface(MonoClass* klass)
{
    return (mono_class_get_flags(klass) & MONO_TYPE_ATTR_INTERFACE) != 0;
}
#endif
SHIM_EXPORT mono_bool mono_kavio_class_is_abstract(MonoClass* klass)
{
    return (mono_class_get_flags(klass) & MONO_TYPE_ATTR_ABSTRACT) != 0;
}

// This runtime reports load failures through its own error records, never
// through a process-wide last error: there is never one to read.
SHIM_EXPORT void* mono_loader_get_last_error(void) { return NULL; }
SHIM_EXPORT MonoException* mono_loader_error_prepare_exception(void* error) { (void)error; return NULL; }

// ---- liveness calculation ---------------------------------------------------
//
// Reports, through the callback and in batches of at most the capacity, every
// managed object reachable from the given roots (and from the static fields
// of loaded classes) whose class is the filter class or derives from it.
// Each object is reported once per calculation. Main thread, while no managed
// code runs.

typedef void (*KavioLivenessCallback)(void** objects, int count, void* userData);

typedef struct LivenessState
{
    MonoClass* filter;
    KavioLivenessCallback callback;
    void* userData;
    void** batch;
    int batchCount;
    int batchCapacity;
    // Open-addressed set of visited objects.
    MonoObject** visited;
    size_t visitedCapacity;
    size_t visitedCount;
    // Objects still to scan.
    MonoObject** pending;
    size_t pendingCount;
    size_t pendingCapacity;
} LivenessState;

static int LivenessMarkVisited(LivenessState* state, MonoObject* object)
{
    if ((state->visitedCount + 1) * 2 > state->visitedCapacity)
    {
        size_t capacity = state->visitedCapacity ? state->visitedCapacity * 2 : 1024;
        MonoObject** table = (MonoObject**)calloc(capacity, sizeof(MonoObject*));
        for (size_t i = 0; i < state->visitedCapacity; ++i)
        {
            MonoObject* old = state->visited[i];
            if (!old)
                continue;
            size_t slot = ((uintptr_t)old >> 3) & (capacity - 1);
            while (table[slot])
                slot = (slot + 1) & (capacity - 1);
            table[slot] = old;
        }
        free(state->visited);
        state->visited = table;
        state->visitedCapacity = capacity;
    }
    size_t slot = ((uintptr_t)object >> 3) & (state->visitedCapacity - 1);
    while (state->visited[slot])
    {
        if (state->visited[slot] == object)
            return 0;
        slot = (slot + 1) & (state->visitedCapacity - 1);
    }
    state->visited[slot] = object;
    ++state->visitedCount;
    return 1;
}

static void LivenessFlush(LivenessState* state)
{
    if (state->batchCount > 0 && state->callback)
        state->callback(state->batch, state->batchCount, state->userData);
    state->batchCount = 0;
}

static void LivenessPush(LivenessState* state, MonoObject* object)
{
    if (!object || !LivenessMarkVisited(state, object))
        return;
    if (state->pendingCount == state->pendingCapacity)
    {
        state->pendingCapacity = state->pendingCapacity ? state->pendingCapacity * 2 : 256;
        state->pending = (MonoObject**)realloc(state->pending, state->pendingCapacity * sizeof(MonoObject*));
    }
    state->pending[state->pendingCount++] = object;
    if (state->filter && mono_class_is_subclass_of(mono_object_get_class(object), state->filter, 0))
    {
        state->batch[state->batchCount++] = object;
        if (state->batchCount == state->batchCapacity)
            LivenessFlush(state);
    }
}

static int IsReferenceType(MonoType* type)
{
    switch (mono_type_get_type(type))
    {
    case MONO_TYPE_CLASS:
    case MONO_TYPE_OBJECT:
    case MONO_TYPE_SZARRAY:
    case MONO_TYPE_ARRAY:
        return 1;
    case MONO_TYPE_GENERICINST:
        return !mono_class_is_valuetype(mono_class_from_mono_type(type));
    default:
        return 0;
    }
}

static int IsStructWithFields(MonoType* type)
{
    int code = mono_type_get_type(type);
    if (code != MONO_TYPE_VALUETYPE && code != MONO_TYPE_GENERICINST)
        return 0;
    MonoClass* klass = mono_class_from_mono_type(type);
    return mono_class_is_valuetype(klass) && !mono_class_is_enum(klass);
}

// The instance fields of `klass` stored at `data`; `headerBias` is what the
// reported offsets count before the data (the object header for objects, 0
// adjusted for unboxed struct data).
static void LivenessScanFields(LivenessState* state, MonoClass* klass, char* data, int headerBias)
{
    for (MonoClass* k = klass; k; k = mono_class_get_parent(k))
    {
        void* iterator = NULL;
        MonoClassField* field;
        while ((field = mono_class_get_fields(k, &iterator)))
        {
            if (mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC)
                continue;
            MonoType* type = mono_field_get_type(field);
            char* address = data + mono_field_get_offset(field) - headerBias;
            if (IsReferenceType(type))
                LivenessPush(state, *(MonoObject**)address);
            else if (IsStructWithFields(type))
                LivenessScanFields(state, mono_class_from_mono_type(type), address, (int)sizeof(MonoObject));
        }
        if (mono_class_is_valuetype(k))
            break; // a struct's parent (System.ValueType) holds nothing
    }
}

static void LivenessScanObject(LivenessState* state, MonoObject* object)
{
    MonoClass* klass = mono_object_get_class(object);
    if (mono_class_get_rank(klass) > 0)
    {
        MonoArray* array = (MonoArray*)object;
        MonoClass* element = mono_class_get_element_class(klass);
        uintptr_t length = mono_array_length(array);
        int size = mono_array_element_size(klass);
        MonoType* elementType = mono_class_get_type(element);
        for (uintptr_t i = 0; i < length; ++i)
        {
            char* address = mono_array_addr_with_size(array, size, i);
            if (IsReferenceType(elementType))
                LivenessPush(state, *(MonoObject**)address);
            else if (IsStructWithFields(elementType))
                LivenessScanFields(state, element, address, (int)sizeof(MonoObject));
        }
        return;
    }
    LivenessScanFields(state, klass, (char*)object, 0);
}

static void LivenessDrain(LivenessState* state)
{
    while (state->pendingCount > 0)
        LivenessScanObject(state, state->pending[--state->pendingCount]);
    LivenessFlush(state);
}

SHIM_EXPORT void* mono_kavio_liveness_calculation_begin(MonoClass* filter, int capacity, KavioLivenessCallback callback, void* userData)
{
    LivenessState* state = (LivenessState*)calloc(1, sizeof(LivenessState));
    state->filter = filter;
    state->callback = callback;
    state->userData = userData;
    state->batchCapacity = capacity > 0 ? capacity : 1;
    state->batch = (void**)calloc((size_t)state->batchCapacity, sizeof(void*));
    return state;
}

SHIM_EXPORT void mono_kavio_liveness_calculation_from_root(MonoObject* root, void* opaque)
{
    LivenessState* state = (LivenessState*)opaque;
    LivenessPush(state, root);
    LivenessDrain(state);
}

static void LivenessScanAssemblyStatics(void* assembly, void* opaque)
{
    LivenessState* state = (LivenessState*)opaque;
    MonoImage* image = mono_assembly_get_image((MonoAssembly*)assembly);
    int rows = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    for (int row = 2; row <= rows; ++row) // row 1 is the module's pseudo class
    {
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | (uint32_t)row);
        if (!klass || mono_class_is_generic(klass))
            continue;
        MonoVTable* vtable = NULL;
        void* iterator = NULL;
        MonoClassField* field;
        while ((field = mono_class_get_fields(klass, &iterator)))
        {
            // Literal (const) fields have no storage.
            if ((mono_field_get_flags(field) & (MONO_FIELD_ATTR_STATIC | MONO_FIELD_ATTR_LITERAL)) != MONO_FIELD_ATTR_STATIC)
                continue;
            if (!IsReferenceType(mono_field_get_type(field)))
                continue;
            if (!vtable && !(vtable = mono_class_vtable(mono_domain_get(), klass)))
                break;
            MonoObject* value = NULL;
            mono_field_static_get_value(vtable, field, &value);
            LivenessPush(state, value);
        }
    }
}

SHIM_EXPORT void mono_kavio_liveness_calculation_from_statics(void* opaque)
{
    LivenessState* state = (LivenessState*)opaque;
    mono_assembly_foreach(LivenessScanAssemblyStatics, state);
    LivenessDrain(state);
}

SHIM_EXPORT void mono_kavio_liveness_calculation_end(void* opaque)
{
    LivenessState* state = (LivenessState*)opaque;
    if (!state)
        return;
    LivenessFlush(state);
    free(state->batch);
    free(state->visited);
    free(state->pending);
    free(state);
}
