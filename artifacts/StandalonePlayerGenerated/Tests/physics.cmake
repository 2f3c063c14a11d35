# The 3D physics queries and rigid-body calls over the started player: the
# Physics, Rigidbody and RaycastHit calls typed from their lists, and the C#
# checks of queries, hits and destroyed bodies.
include(${CMAKE_CURRENT_LIST_DIR}/BindingTestHost.cmake)

file(GLOB physics_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Physics/*.cs)
kavio_binding_test(bindings_physics
  CS_SOURCES ${physics_scripts} ${CMAKE_CURRENT_LIST_DIR}/Frame/RegistrationWalk.cs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Physics/PhysicsBindingTests.cpp
  DEPS physics)
