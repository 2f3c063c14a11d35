# Transform and maths calls over the started player: the C# checks of the
# Transform family and of the vector, quaternion, matrix, bounds and scalar
# maths, and their agreement with the engine's own maths routines.
include(${CMAKE_CURRENT_LIST_DIR}/BindingTestHost.cmake)

file(GLOB transform_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Transform/*.cs)
kavio_binding_test(bindings_transform CS_SOURCES ${transform_scripts}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Transform/TransformTests.cpp
  SCRIPT_CLASSES TransformTests.DetachOnDisable
  DEPS math)
