# Avatars, the avatar builder and the human traits as scripts meet them, over
# the started player: the calls declared and registered once each, the
# traits' answers, builds with their failures, and a script's human build
# matching the avatar the writer stored for the same hierarchy.
include(${CMAKE_CURRENT_LIST_DIR}/BindingTestHost.cmake)

kavio_binding_test(bindings_avatar
  CS_SOURCES ${CMAKE_CURRENT_LIST_DIR}/Frame/RegistrationWalk.cs ${CMAKE_CURRENT_LIST_DIR}/Avatar/AvatarChecks.cs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Avatar/AvatarTests.cpp
  DEPS animator)
