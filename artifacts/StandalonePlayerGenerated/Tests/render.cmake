# Rendering calls over the started player: renderers, materials and shaders,
# meshes, textures, cameras, lights, settings, immediate drawing and compute,
# with the C# checks of each family; the registration walk's script is the
# frame family's.
include(${CMAKE_CURRENT_LIST_DIR}/BindingTestHost.cmake)

file(GLOB render_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Render/*.cs)
file(GLOB render_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Render/*Tests.cpp)
kavio_binding_test(bindings_render CS_SOURCES ${render_scripts} ${CMAKE_CURRENT_LIST_DIR}/Frame/RegistrationWalk.cs
  SOURCES ${render_sources}
  DEPS particles render_loops lighting renderers camera meshes shader_objects shaders textures images gfxdevice gfxdevice_logging)
