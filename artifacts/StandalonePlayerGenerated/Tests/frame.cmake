# The binding frame over the started player: wrappers, strings, arrays and
# exceptions as scripts see them, and the registration walk of the engine
# assembly's internal calls.
include(${CMAKE_CURRENT_LIST_DIR}/BindingTestHost.cmake)

file(GLOB frame_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Frame/*.cs)
kavio_binding_test(bindings_frame CS_SOURCES ${frame_scripts}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Frame/FrameTests.cpp
  SCRIPT_CLASSES FrameTests.Counter)
