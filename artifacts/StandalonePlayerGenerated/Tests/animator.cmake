# The Animator as scripts meet it, over the started player: animation
# events of its clips fired into real script methods, a handler that
# destroys the controller stopping the remaining ones, and
# GameObject.SampleAnimation through an animator and without one.
include(${CMAKE_CURRENT_LIST_DIR}/BindingTestHost.cmake)

kavio_binding_test(bindings_animator CS_SOURCES ${CMAKE_CURRENT_LIST_DIR}/Animator/AnimatorScripts.cs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Animator/AnimatorBindingTests.cpp
  SCRIPT_CLASSES AnimatorTests.EventLog
  DEPS animator animation clip_compiler)
