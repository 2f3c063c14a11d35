# The managed Animator over the started player: its calls declared and
# registered once each, parameters by name and by hash with their silent
# failures, layer and state queries, Play and CrossFade with their errors,
# and a script's trigger driving a transition whose clip weights follow the
# controller's numbers.
include(${CMAKE_CURRENT_LIST_DIR}/BindingTestHost.cmake)

kavio_binding_test(bindings_animator_scripting
  CS_SOURCES ${CMAKE_CURRENT_LIST_DIR}/Frame/RegistrationWalk.cs
             ${CMAKE_CURRENT_LIST_DIR}/AnimatorScripting/AnimatorScriptingChecks.cs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AnimatorScripting/AnimatorScriptingTests.cpp
  SCRIPT_CLASSES AnimatorScriptingTests.Driver AnimatorScriptingTests.Pusher AnimatorScriptingTests.PusherWithMove
  DEPS animator animation clip_compiler)
