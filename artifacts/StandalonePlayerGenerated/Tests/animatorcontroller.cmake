# The override controller's calls over the started player: declared in the
# engine assembly and registered once each; the registration walk's script is
# the frame family's.
include(${CMAKE_CURRENT_LIST_DIR}/BindingTestHost.cmake)

kavio_binding_test(bindings_animator_controller
  CS_SOURCES ${CMAKE_CURRENT_LIST_DIR}/Frame/RegistrationWalk.cs ${CMAKE_CURRENT_LIST_DIR}/AnimatorController/OverrideChecks.cs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AnimatorController/RegistrationTests.cpp
  DEPS animation)
