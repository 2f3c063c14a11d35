// Loading the scripting runtime library when it cannot start: a missing
// library and a library without three exports. No runtime starts in this
// process.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "PlatformLayers/Linux/DynamicLibrary.h"
#include "Runtime/Core/Utilities/ErrorDetails.h"
#include "Runtime/Mono/ScriptingRuntimeAPI.h"
#include "Runtime/Mono/ScriptingRuntimeLoader.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"

namespace
{
// The table's names in resolution order, as the runtime table is specified.
const char* const kExpectedNames[190] = {
    "mono_thread_suspend_all_other_threads", "mono_thread_pool_cleanup", "mono_threads_set_shutting_down",
    "mono_runtime_set_shutting_down", "mono_runtime_is_shutting_down", "mono_domain_finalize", "mono_runtime_cleanup",
    "mono_object_get_virtual_method", "mono_verifier_set_mode", "mono_security_set_mode", "mono_add_internal_call",
    "mono_jit_cleanup", "mono_jit_init", "mono_jit_init_version", "mono_jit_exec", "mono_class_from_name",
    "mono_class_from_name_case", "mono_domain_assembly_open", "mono_domain_create_appdomain", "mono_domain_unload",
    "mono_object_new", "mono_runtime_object_init", "mono_runtime_invoke", "mono_field_set_value",
    "mono_field_get_value", "mono_field_get_offset", "mono_class_get_fields", "mono_class_get_methods",
    "mono_domain_get", "mono_get_root_domain", "mono_domain_get_id", "mono_assembly_foreach", "mono_image_close",
    "mono_kavio_socket_security_enabled_set", "mono_image_get_name", "mono_get_object_class",
    "mono_set_signal_chaining", "mono_kavio_seh_handler", "mono_kavio_set_unhandled_exception_handler",
    "mono_set_commandline_arguments", "mono_runtime_invoke_array", "mono_array_addr_with_size",
    "mono_string_to_utf16", "mono_field_get_name", "mono_field_get_parent", "mono_field_get_type",
    "mono_type_get_type", "mono_method_get_name", "mono_assembly_get_image", "mono_method_get_class",
    "mono_object_get_class", "mono_object_isinst", "mono_class_is_valuetype", "mono_signature_get_param_count",
    "mono_string_to_utf8", "mono_string_new_wrapper", "mono_string_new_len", "mono_string_from_utf16",
    "mono_class_get_parent", "mono_class_get_namespace", "mono_class_is_subclass_of", "mono_class_get_name",
    "mono_type_get_name", "mono_type_get_class", "mono_exception_from_name_msg", "mono_raise_exception",
    "mono_get_exception_class", "mono_get_array_class", "mono_get_string_class", "mono_get_boolean_class",
    "mono_get_byte_class", "mono_get_char_class", "mono_get_int16_class", "mono_get_int32_class",
    "mono_get_int64_class", "mono_get_single_class", "mono_get_double_class", "mono_array_new", "mono_array_new_full",
    "mono_array_class_get", "mono_class_array_element_size", "mono_type_get_object", "mono_class_is_generic",
    "mono_class_is_inflated", "mono_thread_attach", "mono_thread_detach", "mono_thread_exit", "mono_thread_current",
    "mono_thread_set_main", "mono_set_find_plugin_callback", "mono_security_enable_core_clr",
    "mono_security_set_core_clr_platform_callback", "mono_runtime_unhandled_exception_policy_set",
    "mono_class_get_nesting_type", "mono_class_vtable", "mono_method_get_object", "mono_method_signature",
    "mono_signature_get_params", "mono_signature_get_return_type", "mono_class_get_type",
    "mono_set_ignore_version_and_key_when_finding_assemblies_already_loaded", "mono_debug_init",
    "mono_debug_open_image_from_memory", "mono_field_get_flags", "mono_image_open_from_data_full",
    "mono_image_open_from_data_with_name", "mono_assembly_load_from", "mono_assembly_fill_assembly_name",
    "mono_stringify_assembly_name", "mono_assembly_name_parse", "mono_assembly_loaded", "mono_image_get_table_rows",
    "mono_class_get", "mono_metadata_signature_equal", "mono_value_box", "mono_class_get_image",
    "mono_signature_is_instance", "mono_method_get_last_managed", "mono_get_enum_class", "mono_class_get_byref_type",
    "mono_field_static_get_value", "mono_kavio_set_embeddinghostname", "mono_set_assemblies_path",
    "mono_gchandle_new", "mono_gchandle_get_target", "mono_gchandle_new_weakref", "mono_gchandle_is_in_domain",
    "mono_assembly_get_object", "mono_gchandle_free", "mono_stack_walk", "mono_pmip", "mono_runtime_delegate_invoke",
    "mono_class_get_properties", "mono_property_get_get_method", "mono_object_new_alloc_specific",
    "mono_object_new_specific", "mono_gc_collect", "mono_gc_max_generation", "mono_gc_get_used_size",
    "mono_gc_get_heap_size", "mono_image_get_assembly", "mono_assembly_open", "mono_class_is_enum",
    "mono_class_enum_basetype", "mono_class_instance_size", "mono_object_get_size", "mono_class_get_type_token",
    "mono_image_get_filename", "mono_assembly_load_from_full", "mono_class_get_interfaces", "mono_assembly_close",
    "mono_class_get_property_from_name", "mono_class_get_method_from_name", "mono_class_from_mono_type",
    "mono_class_get_rank", "mono_class_get_element_class", "mono_kavio_class_is_interface",
    "mono_kavio_class_is_abstract", "mono_array_element_size", "mono_domain_set", "mono_thread_push_appdomain_ref",
    "mono_thread_pop_appdomain_ref", "mono_runtime_exec_main", "mono_get_corlib", "mono_class_get_field_from_name",
    "mono_class_get_flags", "mono_parse_default_optimizations", "mono_set_defaults", "mono_config_parse",
    "mono_set_dirs", "mono_jit_parse_options", "mono_object_unbox", "mono_custom_attrs_get_attr",
    "mono_custom_attrs_has_attr", "mono_custom_attrs_from_field", "mono_custom_attrs_from_method",
    "mono_custom_attrs_from_class", "mono_reflection_get_custom_attrs_by_type", "mono_custom_attrs_free",
    "mono_loader_get_last_error", "mono_loader_error_prepare_exception", "mono_dl_fallback_register",
    "mono_dl_fallback_unregister", "mono_kavio_liveness_calculation_begin", "mono_kavio_liveness_calculation_end",
    "mono_kavio_liveness_calculation_from_root", "mono_kavio_liveness_calculation_from_statics", "g_free",
    "mono_trace_set_level_string", "mono_trace_set_mask_string",
};

// True when neither an entry nor the library handle is left. It walks the all-entry count instead
// of the 190 of the fixed list, so that entries outside that list are looked at too if the counts
// differ.
bool TableIsEmpty()
{
    const ScriptingRuntimeAPI& api = GetScriptingRuntimeAPI();
    for (int i = 0; i < GetScriptingRuntimeAllEntryCount(); ++i)
        if (GetScriptingRuntimeEntry(api, i))
            return false;
    // The handle is looked at by itself: null entries alone would not show that the table has let
    // go of the library.
    return api.module == nullptr;
}

// Takes the same path as a player start: the folders are derived from the data folder, then handed
// to the loader. The result says only whether it worked; the reason is in the collected error
// details, which the tests read afterwards.
bool LoadFromDataFolder(const std::string& folder)
{
    const ScriptingRuntimeFolders folders = GetScriptingRuntimeFolders(folder);
    return LoadScriptingRuntime(folders.assemblyFolders, folders.configFolder, folders.libraryPath, nullptr, 0);
}
}

TEST(ScriptingRuntimeLoader, TableNamesAreTheFixedListInOrder)
{
    // This has to stop the test on a mismatch: the loop below runs to this constant, and a greater
    // value would read past the 190 expected names.
    ASSERT_EQ(kScriptingRuntimeEntryCount, 190);
    const char* const* names = GetScriptingRuntimeEntryNames();
    // Names are compared by position, not as a set, so two swapped names fail at both of their
    // places. Entry 0, for example, must be "mono_thread_suspend_all_other_threads".
    for (int i = 0; i < kScriptingRuntimeEntryCount; ++i)
        EXPECT_STREQ(names[i], kExpectedNames[i]) << "entry " << i;
    // Asking for the names must not load anything. This holds in whatever order the tests run,
    // because the failed loads of the other tests leave the table empty as well.
    EXPECT_TRUE(TableIsEmpty());
}

TEST(ScriptingRuntimeLoader, FoldersOfADataFolder)
{
    // The expected paths are the argument with fixed tails, so the folder does not have to exist.
    // The order of the two assembly folders counts: "Managed" comes before "Mono".
    const ScriptingRuntimeFolders folders = GetScriptingRuntimeFolders("/games/Demo_Data");
    ASSERT_EQ(folders.assemblyFolders.size(), 2u);
    EXPECT_EQ(folders.assemblyFolders[0], "/games/Demo_Data/Managed");
    EXPECT_EQ(folders.assemblyFolders[1], "/games/Demo_Data/Mono");
    EXPECT_EQ(folders.configFolder, "/games/Demo_Data/Mono/etc");
    EXPECT_EQ(folders.libraryPath, "/games/Demo_Data/Mono/libmono.so");
}

TEST(ScriptingRuntimeLoader, MissingLibraryIsReportedWithItsPath)
{
    // The details are shared by the whole process and compared as one complete text below, so
    // anything an earlier test collected has to go first.
    ClearCollectedErrorDetails();
    // This test does not have the folder made, so the library path derived from it leads to no
    // file.
    const std::string folder = std::string(std::getenv("TMPDIR")) + "/NoRuntime_Data";
    EXPECT_FALSE(LoadFromDataFolder(folder));
    // With TMPDIR as "/t" the quoted path is "/t/NoRuntime_Data/Mono/libmono.so". The error number
    // is part of the text and tells this case from a file that is there but cannot be loaded,
    // which gives 8.
    EXPECT_EQ(GetCollectedErrorDetails(), "Unable to load mono library from \"" + folder + "/Mono/libmono.so\" (error = 2).");
    EXPECT_TRUE(TableIsEmpty());
}

TEST(ScriptingRuntimeLoader, LibraryNotLoadableReportsTheFormatError)
{
    ClearCollectedErrorDetails();
    // Starts from a complete data folder, so that the library is the one thing wrong with it.
    const std::string folder = MakeScriptingDataFolder("BadRuntime_Data");
    const std::string library = folder + "/Mono/libmono.so";
    // Opening with "wb" empties the library file that was just put there; the 13 bytes written
    // next are all it holds.
    FILE* file = std::fopen(library.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("not a library", file);
    // Closing writes out the buffered text. Without it the loader could meet an empty file instead
    // of the one meant here.
    std::fclose(file);
    EXPECT_FALSE(LoadFromDataFolder(folder));
    EXPECT_EQ(GetCollectedErrorDetails(), "Unable to load mono library from \"" + library + "\" (error = 8).");
    EXPECT_TRUE(TableIsEmpty());
}

TEST(ScriptingRuntimeLoader, LibraryWithoutThreeExportsNamesEachInTableOrderAndIsReleased)
{
    ClearCollectedErrorDetails();
    // The second argument picks the library copy that lacks three exports; the rest of the folder
    // is the usual one.
    const std::string folder = MakeScriptingDataFolder("WithoutThree_Data", true);
    EXPECT_FALSE(LoadFromDataFolder(folder));
    // All three names are expected, so the search has to go on after the first miss. They stand in
    // the order of kExpectedNames, joined by "\r\n" with no line break after the last.
    EXPECT_EQ(GetCollectedErrorDetails(),
              "mono: function mono_kavio_set_embeddinghostname not found\r\n"
              "mono: function mono_kavio_class_is_interface not found\r\n"
              "mono: function g_free not found");
    // The other 187 names can be found in this library, yet none may stay in the table: a load
    // that fails leaves no half-filled table behind.
    EXPECT_TRUE(TableIsEmpty());
    // Unlike the two tests before, this library does get opened, so the failed load also has to
    // unmap it.
    EXPECT_FALSE(IsDynamicLibraryMapped(folder + "/Mono/libmono.so"));
}
