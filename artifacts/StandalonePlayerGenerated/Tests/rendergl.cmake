# Rendering calls over the started player on the desktop OpenGL device
# (Mesa's llvmpipe, headless): frames drawn by scripts read back and checked
# against pixels the tests compute; the registration walk's script is the
# frame family's.
include(${CMAKE_CURRENT_LIST_DIR}/BindingTestHost.cmake)

file(GLOB render_gl_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/RenderGL/*.cs)
kavio_binding_test(bindings_render_gl OPENGL
  CS_SOURCES ${render_gl_scripts} ${CMAKE_CURRENT_LIST_DIR}/Render/Checks.cs ${CMAKE_CURRENT_LIST_DIR}/Render/DrawScripts.cs
    ${CMAKE_CURRENT_LIST_DIR}/Render/MeshScripts.cs ${CMAKE_CURRENT_LIST_DIR}/Render/RendererScripts.cs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RenderGL/RenderGLTests.cpp ${CMAKE_CURRENT_LIST_DIR}/RenderGL/EffectsBindingsTests.cpp
  SCRIPT_CLASSES RenderGLTests.QuadPainter RenderGLTests.MeshPainter
  DEPS scene_effects render_loops lighting renderers camera meshes shader_objects shaders textures images gfxdevice gfxdevice_gl)
