# Terrain data over the started player: the heights, alphamaps, details,
# trees and splat prototypes of the terrain scripting API.
include(${CMAKE_CURRENT_LIST_DIR}/BindingTestHost.cmake)

file(GLOB terrain_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Terrain/*.cs)
kavio_binding_test(bindings_terrain CS_SOURCES ${terrain_scripts}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Terrain/TerrainBindingTests.cpp
  DEPS terrain)
