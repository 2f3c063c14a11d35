# The 2D physics calls over the started player: the unit's 200 entries typed
# from their lists, and the C# checks of queries, polygon paths and joints.
include(${CMAKE_CURRENT_LIST_DIR}/BindingTestHost.cmake)

file(GLOB physics2d_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Physics2D/*.cs)
kavio_binding_test(bindings_physics2d
  CS_SOURCES ${physics2d_scripts} ${CMAKE_CURRENT_LIST_DIR}/Frame/RegistrationWalk.cs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Physics2D/Physics2DBindingTests.cpp
  DEPS physics2d)
