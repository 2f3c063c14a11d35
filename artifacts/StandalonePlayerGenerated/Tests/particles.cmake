# The particle system calls over the started player: the unit's 62 entries
# typed from their lists, and the C# checks of the job rule, the particle
# arrays and the records' layouts.
include(${CMAKE_CURRENT_LIST_DIR}/BindingTestHost.cmake)

file(GLOB particles_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Particles/*.cs)
kavio_binding_test(bindings_particles
  CS_SOURCES ${particles_scripts} ${CMAKE_CURRENT_LIST_DIR}/Frame/RegistrationWalk.cs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Particles/ParticleBindingTests.cpp
  DEPS particles)
