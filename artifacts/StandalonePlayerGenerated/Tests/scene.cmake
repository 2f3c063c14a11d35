# Scene and GUI calls over the started player on the null device: text
# meshes, fonts and the text generator, events and GUI styles, lines and
# trails, light probes and gizmos, sprites and procedural materials, with
# the C# checks of each family; the registration walk's script is the frame
# family's.
include(${CMAKE_CURRENT_LIST_DIR}/BindingTestHost.cmake)

file(GLOB scene_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Scene/*.cs ${CMAKE_CURRENT_LIST_DIR}/GUI/*.cs)
file(GLOB scene_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Scene/*Tests.cpp ${CMAKE_CURRENT_LIST_DIR}/GUI/*Tests.cpp)
kavio_binding_test(bindings_scene
  CS_SOURCES ${scene_scripts} ${CMAKE_CURRENT_LIST_DIR}/Render/Checks.cs ${CMAKE_CURRENT_LIST_DIR}/Frame/RegistrationWalk.cs
  SOURCES ${scene_sources}
  SCRIPT_CLASSES GUITests.ButtonBehaviour GUITests.WindowBehaviour GUITests.LayoutBehaviour
  DEPS text procedural lighting sprites renderers meshes textures)
