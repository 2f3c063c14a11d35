#pragma once

// ScriptingRuntimeAPI: the scripting runtime's entry points, resolved by name
// from the runtime library the player loads from the data folder, in one
// fixed order. Every call of the engine into the runtime goes through this
// table; the engine does not link the runtime.
//
// The runtime's own structures are opaque here: the engine reads managed
// memory only through the layout the runtime reports (ScriptingLayout.h).
//
// Written only by the loader (main thread, while nothing else uses the
// runtime); read without locking afterwards. Every entry is null before
// loading and after unloading.

#include <cstdint>

struct MonoDomain;
struct MonoAssembly;
struct MonoAssemblyName;
struct MonoImage;
struct MonoClass;
struct MonoClassField;
struct MonoType;
struct MonoMethod;
struct MonoMethodSignature;
struct MonoProperty;
struct MonoObject;
struct MonoString;
struct MonoArray;
struct MonoException;
struct MonoThread;
struct MonoVTable;
struct MonoCustomAttrInfo;
struct MonoReflectionType;
struct MonoReflectionMethod;
struct MonoReflectionAssembly;

typedef int32_t mono_bool;
typedef void (*KavioUnhandledExceptionHandler)(void*);
typedef const char* (*KavioFindPluginCallback)(const char* name);
typedef mono_bool (*KavioCoreClrPlatformCallback)(const char* imageName);
typedef mono_bool (*KavioStackWalkCallback)(MonoMethod* method, int32_t nativeOffset, int32_t ilOffset, mono_bool managed, void* data);
typedef void (*KavioForeachCallback)(void* item, void* userData);
typedef void* (*KavioDlFallbackLoad)(const char* name, int flags, char** error, void* userData);
typedef void* (*KavioDlFallbackSymbol)(void* handle, const char* name, char** error, void* userData);
typedef void* (*KavioDlFallbackClose)(void* handle, void* userData);
// Receives the reachable objects of a liveness calculation in batches.
typedef void (*KavioLivenessCallback)(void** objects, int count, void* userData);

// X(return type, export name, (parameters)), in resolution order.
#define KAVIO_SCRIPTING_RUNTIME_ENTRIES(X) \
    X(void, mono_thread_suspend_all_other_threads, (void)) \
    X(void, mono_thread_pool_cleanup, (void)) \
    X(void, mono_threads_set_shutting_down, (void)) \
    X(void, mono_runtime_set_shutting_down, (void)) \
    X(mono_bool, mono_runtime_is_shutting_down, (void)) \
    X(mono_bool, mono_domain_finalize, (MonoDomain* domain, uint32_t timeout)) \
    X(void, mono_runtime_cleanup, (MonoDomain* domain)) \
    X(MonoMethod*, mono_object_get_virtual_method, (MonoObject* obj, MonoMethod* method)) \
    X(void, mono_verifier_set_mode, (int mode)) \
    X(void, mono_security_set_mode, (int mode)) \
    X(void, mono_add_internal_call, (const char* name, const void* method)) \
    X(void, mono_jit_cleanup, (MonoDomain* domain)) \
    X(MonoDomain*, mono_jit_init, (const char* file)) \
    X(MonoDomain*, mono_jit_init_version, (const char* root_domain_name, const char* runtime_version)) \
    X(int, mono_jit_exec, (MonoDomain* domain, MonoAssembly* assembly, int argc, char** argv)) \
    X(MonoClass*, mono_class_from_name, (MonoImage* image, const char* name_space, const char* name)) \
    X(MonoClass*, mono_class_from_name_case, (MonoImage* image, const char* name_space, const char* name)) \
    X(MonoAssembly*, mono_domain_assembly_open, (MonoDomain* domain, const char* name)) \
    X(MonoDomain*, mono_domain_create_appdomain, (char* friendly_name, char* configuration_file)) \
    X(void, mono_domain_unload, (MonoDomain* domain)) \
    X(MonoObject*, mono_object_new, (MonoDomain* domain, MonoClass* klass)) \
    X(void, mono_runtime_object_init, (MonoObject* this_obj)) \
    X(MonoObject*, mono_runtime_invoke, (MonoMethod* method, void* obj, void** params, MonoObject** exc)) \
    X(void, mono_field_set_value, (MonoObject* obj, MonoClassField* field, void* value)) \
    X(void, mono_field_get_value, (MonoObject* obj, MonoClassField* field, void* value)) \
    X(uint32_t, mono_field_get_offset, (MonoClassField* field)) \
    X(MonoClassField*, mono_class_get_fields, (MonoClass* klass, void** iter)) \
    X(MonoMethod*, mono_class_get_methods, (MonoClass* klass, void** iter)) \
    X(MonoDomain*, mono_domain_get, (void)) \
    X(MonoDomain*, mono_get_root_domain, (void)) \
    X(int32_t, mono_domain_get_id, (MonoDomain* domain)) \
    X(void, mono_assembly_foreach, (KavioForeachCallback func, void* user_data)) \
    X(void, mono_image_close, (MonoImage* image)) \
    X(void, mono_kavio_socket_security_enabled_set, (mono_bool enabled)) \
    X(const char*, mono_image_get_name, (MonoImage* image)) \
    X(MonoClass*, mono_get_object_class, (void)) \
    X(void, mono_set_signal_chaining, (mono_bool chain_signals)) \
    X(int, mono_kavio_seh_handler, (void* exceptionPointers)) \
    X(void, mono_kavio_set_unhandled_exception_handler, (KavioUnhandledExceptionHandler handler)) \
    X(void, mono_set_commandline_arguments, (int argc, const char** argv, const char* baseDirectory)) \
    X(MonoObject*, mono_runtime_invoke_array, (MonoMethod* method, void* obj, MonoArray* params, MonoObject** exc)) \
    X(char*, mono_array_addr_with_size, (MonoArray* array, int size, uintptr_t idx)) \
    X(char16_t*, mono_string_to_utf16, (MonoString* string_obj)) \
    X(const char*, mono_field_get_name, (MonoClassField* field)) \
    X(MonoClass*, mono_field_get_parent, (MonoClassField* field)) \
    X(MonoType*, mono_field_get_type, (MonoClassField* field)) \
    X(int, mono_type_get_type, (MonoType* type)) \
    X(const char*, mono_method_get_name, (MonoMethod* method)) \
    X(MonoImage*, mono_assembly_get_image, (MonoAssembly* assembly)) \
    X(MonoClass*, mono_method_get_class, (MonoMethod* method)) \
    X(MonoClass*, mono_object_get_class, (MonoObject* obj)) \
    X(MonoObject*, mono_object_isinst, (MonoObject* obj, MonoClass* klass)) \
    X(mono_bool, mono_class_is_valuetype, (MonoClass* klass)) \
    X(uint32_t, mono_signature_get_param_count, (MonoMethodSignature* sig)) \
    X(char*, mono_string_to_utf8, (MonoString* string_obj)) \
    X(MonoString*, mono_string_new_wrapper, (const char* text)) \
    X(MonoString*, mono_string_new_len, (MonoDomain* domain, const char* text, uint32_t length)) \
    X(MonoString*, mono_string_from_utf16, (char16_t* data)) \
    X(MonoClass*, mono_class_get_parent, (MonoClass* klass)) \
    X(const char*, mono_class_get_namespace, (MonoClass* klass)) \
    X(mono_bool, mono_class_is_subclass_of, (MonoClass* klass, MonoClass* klassc, mono_bool check_interfaces)) \
    X(const char*, mono_class_get_name, (MonoClass* klass)) \
    X(char*, mono_type_get_name, (MonoType* type)) \
    X(MonoClass*, mono_type_get_class, (MonoType* type)) \
    X(MonoException*, mono_exception_from_name_msg, (MonoImage* image, const char* name_space, const char* name, const char* msg)) \
    X(void, mono_raise_exception, (MonoException* ex)) \
    X(MonoClass*, mono_get_exception_class, (void)) \
    X(MonoClass*, mono_get_array_class, (void)) \
    X(MonoClass*, mono_get_string_class, (void)) \
    X(MonoClass*, mono_get_boolean_class, (void)) \
    X(MonoClass*, mono_get_byte_class, (void)) \
    X(MonoClass*, mono_get_char_class, (void)) \
    X(MonoClass*, mono_get_int16_class, (void)) \
    X(MonoClass*, mono_get_int32_class, (void)) \
    X(MonoClass*, mono_get_int64_class, (void)) \
    X(MonoClass*, mono_get_single_class, (void)) \
    X(MonoClass*, mono_get_double_class, (void)) \
    X(MonoArray*, mono_array_new, (MonoDomain* domain, MonoClass* eclass, uintptr_t n)) \
    X(MonoArray*, mono_array_new_full, (MonoDomain* domain, MonoClass* array_class, uintptr_t* lengths, intptr_t* lower_bounds)) \
    X(MonoClass*, mono_array_class_get, (MonoClass* element_class, uint32_t rank)) \
    X(int32_t, mono_class_array_element_size, (MonoClass* klass)) \
    X(MonoReflectionType*, mono_type_get_object, (MonoDomain* domain, MonoType* type)) \
    X(mono_bool, mono_class_is_generic, (MonoClass* klass)) \
    X(mono_bool, mono_class_is_inflated, (MonoClass* klass)) \
    X(MonoThread*, mono_thread_attach, (MonoDomain* domain)) \
    X(void, mono_thread_detach, (MonoThread* thread)) \
    X(void, mono_thread_exit, (void)) \
    X(MonoThread*, mono_thread_current, (void)) \
    X(void, mono_thread_set_main, (MonoThread* thread)) \
    X(void, mono_set_find_plugin_callback, (KavioFindPluginCallback callback)) \
    X(void, mono_security_enable_core_clr, (void)) \
    X(void, mono_security_set_core_clr_platform_callback, (KavioCoreClrPlatformCallback callback)) \
    X(void, mono_runtime_unhandled_exception_policy_set, (int policy)) \
    X(MonoClass*, mono_class_get_nesting_type, (MonoClass* klass)) \
    X(MonoVTable*, mono_class_vtable, (MonoDomain* domain, MonoClass* klass)) \
    X(MonoReflectionMethod*, mono_method_get_object, (MonoDomain* domain, MonoMethod* method, MonoClass* refclass)) \
    X(MonoMethodSignature*, mono_method_signature, (MonoMethod* method)) \
    X(MonoType*, mono_signature_get_params, (MonoMethodSignature* sig, void** iter)) \
    X(MonoType*, mono_signature_get_return_type, (MonoMethodSignature* sig)) \
    X(MonoType*, mono_class_get_type, (MonoClass* klass)) \
    X(void, mono_set_ignore_version_and_key_when_finding_assemblies_already_loaded, (mono_bool value)) \
    X(void, mono_debug_init, (int format)) \
    X(void, mono_debug_open_image_from_memory, (MonoImage* image, const uint8_t* raw_contents, int size)) \
    X(uint32_t, mono_field_get_flags, (MonoClassField* field)) \
    X(MonoImage*, mono_image_open_from_data_full, (char* data, uint32_t data_len, mono_bool need_copy, int* status, mono_bool refonly)) \
    X(MonoImage*, mono_image_open_from_data_with_name, (char* data, uint32_t data_len, mono_bool need_copy, int* status, mono_bool refonly, const char* name)) \
    X(MonoAssembly*, mono_assembly_load_from, (MonoImage* image, const char* fname, int* status)) \
    X(mono_bool, mono_assembly_fill_assembly_name, (MonoImage* image, MonoAssemblyName* aname)) \
    X(char*, mono_stringify_assembly_name, (MonoAssemblyName* aname)) \
    X(mono_bool, mono_assembly_name_parse, (const char* name, MonoAssemblyName* result)) \
    X(MonoAssembly*, mono_assembly_loaded, (MonoAssemblyName* aname)) \
    X(int, mono_image_get_table_rows, (MonoImage* image, int table_id)) \
    X(MonoClass*, mono_class_get, (MonoImage* image, uint32_t type_token)) \
    X(mono_bool, mono_metadata_signature_equal, (MonoMethodSignature* sig1, MonoMethodSignature* sig2)) \
    X(MonoObject*, mono_value_box, (MonoDomain* domain, MonoClass* klass, void* val)) \
    X(MonoImage*, mono_class_get_image, (MonoClass* klass)) \
    X(mono_bool, mono_signature_is_instance, (MonoMethodSignature* sig)) \
    X(MonoMethod*, mono_method_get_last_managed, (void)) \
    X(MonoClass*, mono_get_enum_class, (void)) \
    X(MonoType*, mono_class_get_byref_type, (MonoClass* klass)) \
    X(void, mono_field_static_get_value, (MonoVTable* vt, MonoClassField* field, void* value)) \
    X(void, mono_kavio_set_embeddinghostname, (const char* name)) \
    X(void, mono_set_assemblies_path, (const char* path)) \
    X(uint32_t, mono_gchandle_new, (MonoObject* obj, mono_bool pinned)) \
    X(MonoObject*, mono_gchandle_get_target, (uint32_t gchandle)) \
    X(uint32_t, mono_gchandle_new_weakref, (MonoObject* obj, mono_bool track_resurrection)) \
    X(mono_bool, mono_gchandle_is_in_domain, (uint32_t gchandle, MonoDomain* domain)) \
    X(MonoReflectionAssembly*, mono_assembly_get_object, (MonoDomain* domain, MonoAssembly* assembly)) \
    X(void, mono_gchandle_free, (uint32_t gchandle)) \
    X(void, mono_stack_walk, (KavioStackWalkCallback func, void* user_data)) \
    X(char*, mono_pmip, (void* ip)) \
    X(MonoObject*, mono_runtime_delegate_invoke, (MonoObject* delegate, void** params, MonoObject** exc)) \
    X(MonoProperty*, mono_class_get_properties, (MonoClass* klass, void** iter)) \
    X(MonoMethod*, mono_property_get_get_method, (MonoProperty* prop)) \
    X(MonoObject*, mono_object_new_alloc_specific, (MonoVTable* vtable)) \
    X(MonoObject*, mono_object_new_specific, (MonoVTable* vtable)) \
    X(void, mono_gc_collect, (int generation)) \
    X(int, mono_gc_max_generation, (void)) \
    X(int64_t, mono_gc_get_used_size, (void)) \
    X(int64_t, mono_gc_get_heap_size, (void)) \
    X(MonoAssembly*, mono_image_get_assembly, (MonoImage* image)) \
    X(MonoAssembly*, mono_assembly_open, (const char* filename, int* status)) \
    X(mono_bool, mono_class_is_enum, (MonoClass* klass)) \
    X(MonoType*, mono_class_enum_basetype, (MonoClass* klass)) \
    X(int32_t, mono_class_instance_size, (MonoClass* klass)) \
    X(uint32_t, mono_object_get_size, (MonoObject* o)) \
    X(uint32_t, mono_class_get_type_token, (MonoClass* klass)) \
    X(const char*, mono_image_get_filename, (MonoImage* image)) \
    X(MonoAssembly*, mono_assembly_load_from_full, (MonoImage* image, const char* fname, int* status, mono_bool refonly)) \
    X(MonoClass*, mono_class_get_interfaces, (MonoClass* klass, void** iter)) \
    X(void, mono_assembly_close, (MonoAssembly* assembly)) \
    X(MonoProperty*, mono_class_get_property_from_name, (MonoClass* klass, const char* name)) \
    X(MonoMethod*, mono_class_get_method_from_name, (MonoClass* klass, const char* name, int param_count)) \
    X(MonoClass*, mono_class_from_mono_type, (MonoType* type)) \
    X(int, mono_class_get_rank, (MonoClass* klass)) \
    X(MonoClass*, mono_class_get_element_class, (MonoClass* klass)) \
    X(mono_bool, mono_kavio_class_is_interface, (MonoClass* klass)) \
    X(mono_bool, mono_kavio_class_is_abstract, (MonoClass* klass)) \
    X(int32_t, mono_array_element_size, (MonoClass* ac)) \
    X(mono_bool, mono_domain_set, (MonoDomain* domain, mono_bool force)) \
    X(void, mono_thread_push_appdomain_ref, (MonoDomain* domain)) \
    X(void, mono_thread_pop_appdomain_ref, (void)) \
    X(int, mono_runtime_exec_main, (MonoMethod* method, MonoArray* args, MonoObject** exc)) \
    X(MonoImage*, mono_get_corlib, (void)) \
    X(MonoClassField*, mono_class_get_field_from_name, (MonoClass* klass, const char* name)) \
    X(uint32_t, mono_class_get_flags, (MonoClass* klass)) \
    X(uint32_t, mono_parse_default_optimizations, (const char* text)) \
    X(void, mono_set_defaults, (int verboseLevel, uint32_t optimizations)) \
    X(void, mono_config_parse, (const char* filename)) \
    X(void, mono_set_dirs, (const char* assembly_dir, const char* config_dir)) \
    X(void, mono_jit_parse_options, (int argc, char** argv)) \
    X(void*, mono_object_unbox, (MonoObject* obj)) \
    X(MonoObject*, mono_custom_attrs_get_attr, (MonoCustomAttrInfo* ainfo, MonoClass* attr_klass)) \
    X(mono_bool, mono_custom_attrs_has_attr, (MonoCustomAttrInfo* ainfo, MonoClass* attr_klass)) \
    X(MonoCustomAttrInfo*, mono_custom_attrs_from_field, (MonoClass* klass, MonoClassField* field)) \
    X(MonoCustomAttrInfo*, mono_custom_attrs_from_method, (MonoMethod* method)) \
    X(MonoCustomAttrInfo*, mono_custom_attrs_from_class, (MonoClass* klass)) \
    X(MonoArray*, mono_reflection_get_custom_attrs_by_type, (MonoObject* obj, MonoClass* attr_klass, void* error)) \
    X(void, mono_custom_attrs_free, (MonoCustomAttrInfo* ainfo)) \
    X(void*, mono_loader_get_last_error, (void)) \
    X(MonoException*, mono_loader_error_prepare_exception, (void* error)) \
    X(void*, mono_dl_fallback_register, (KavioDlFallbackLoad load_func, KavioDlFallbackSymbol symbol_func, KavioDlFallbackClose close_func, void* user_data)) \
    X(void, mono_dl_fallback_unregister, (void* handler)) \
    X(void*, mono_kavio_liveness_calculation_begin, (MonoClass* filter, int capacity, KavioLivenessCallback callback, void* userData)) \
    X(void, mono_kavio_liveness_calculation_end, (void* state)) \
    X(void, mono_kavio_liveness_calculation_from_root, (MonoObject* root, void* state)) \
    X(void, mono_kavio_liveness_calculation_from_statics, (void* state)) \
    X(void, g_free, (void* memory)) \
    X(void, mono_trace_set_level_string, (const char* value)) \
    X(void, mono_trace_set_mask_string, (const char* value))

// Entries beyond the fixed list, resolved the same way from the same library.
// mono_runtime_set_pending_exception: how native code raises a managed
// exception here: it is set pending and the native function returns, so the
// C++ destructors of its frames run; the runtime throws it on return.
// mono_method_get_unmanaged_thunk: a native-callable entry of a managed
// method (its arguments, then a MonoException** slot).
// mono_dangerous_add_raw_internal_call: registers an internal call that the
// runtime calls without a change of the thread's collection state
// (InternalCalls.h says when the engine uses it).
// The write barriers: the runtime's collector is generational, so a reference
// stored into managed memory by native code goes through them.
#define KAVIO_SCRIPTING_RUNTIME_EXTRA_ENTRIES(X) \
    X(void, mono_runtime_set_pending_exception, (MonoException* exception, mono_bool overwrite)) \
    X(void, mono_gc_wbarrier_set_arrayref, (MonoArray* array, void* slot, MonoObject* value)) \
    X(void, mono_gc_wbarrier_generic_store, (void* slot, MonoObject* value)) \
    X(void*, mono_method_get_unmanaged_thunk, (MonoMethod* method)) \
    X(void, mono_dangerous_add_raw_internal_call, (const char* name, const void* method))

struct ScriptingRuntimeAPI
{
#define KAVIO_DECLARE_ENTRY(ret, name, params) ret(*name) params;
    KAVIO_SCRIPTING_RUNTIME_ENTRIES(KAVIO_DECLARE_ENTRY)
    KAVIO_SCRIPTING_RUNTIME_EXTRA_ENTRIES(KAVIO_DECLARE_ENTRY)
#undef KAVIO_DECLARE_ENTRY
    // The runtime library's handle; null while not loaded.
    void* module;
};

// The process's table.
ScriptingRuntimeAPI& GetScriptingRuntimeAPI();
// Shorthand used by the scripting host and the bindings.
#define KAVIO_RUNTIME (GetScriptingRuntimeAPI())

// The fixed list's length and its names in resolution order.
constexpr int kScriptingRuntimeEntryCount = 190;
const char* const* GetScriptingRuntimeEntryNames();
// Every entry, the fixed list then the extra entries.
int GetScriptingRuntimeAllEntryCount();
const char* const* GetScriptingRuntimeAllEntryNames();
// The address of entry i of GetScriptingRuntimeAllEntryNames() (for the
// loader, which resolves them in order).
void* GetScriptingRuntimeEntry(const ScriptingRuntimeAPI& api, int index);
void SetScriptingRuntimeEntry(ScriptingRuntimeAPI& api, int index, void* address);
