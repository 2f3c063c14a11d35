# Legacy animation as scripts meet it, over the started player: the states'
# events fired into real script methods (their order, a handler moving the
# time or removing clips), and the Animation and AnimationState calls.
include(${CMAKE_CURRENT_LIST_DIR}/BindingTestHost.cmake)

file(GLOB legacy_animation_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/LegacyAnimation/*.cs)
kavio_binding_test(bindings_legacy_animation CS_SOURCES ${legacy_animation_scripts}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LegacyAnimation/LegacyAnimationBindingTests.cpp
  SCRIPT_CLASSES LegacyAnimationTests.StateLog
  DEPS animation)
