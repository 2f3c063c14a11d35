# Animation clips, events and curves as scripts meet them, over the started
# player: events fired into real script methods with each kind of argument.
include(${CMAKE_CURRENT_LIST_DIR}/BindingTestHost.cmake)

file(GLOB animation_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Animation/*.cs)
kavio_binding_test(bindings_animation CS_SOURCES ${animation_scripts}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Animation/AnimationTests.cpp
  SCRIPT_CLASSES AnimationTests.EventLog
  DEPS animation)
