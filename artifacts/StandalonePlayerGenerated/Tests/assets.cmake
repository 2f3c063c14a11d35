# Asset bundles, resources, script objects, layers, the profiler and crash
# report stubs, the cursor, web requests and the bundle cache over the started
# player, with a loopback HTTP server; the registration walk's script is the
# frame family's.
include(${CMAKE_CURRENT_LIST_DIR}/BindingTestHost.cmake)

file(GLOB asset_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Assets/*.cs)
kavio_binding_test(bindings_assets CS_SOURCES ${asset_scripts} ${CMAKE_CURRENT_LIST_DIR}/Frame/RegistrationWalk.cs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Assets/AssetTests.cpp $<TARGET_OBJECTS:kavio_web_request_test_server>
  SCRIPT_CLASSES AssetTests.Marker AssetTests.Note AssetTests.NotScriptable AssetTests.BundleDownloader
    AssetTests.CachedDownloader
  DEPS serialized_file_writer web_stream_writer bundle_cache textures images)
if(TARGET test_bindings_assets)
  find_package(OpenSSL REQUIRED)
  target_link_libraries(test_bindings_assets PRIVATE OpenSSL::SSL OpenSSL::Crypto)
endif()
