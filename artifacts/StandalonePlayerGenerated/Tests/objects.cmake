# Object, Component and GameObject over the started player, with cloning and
# the scripting utilities behind them.
include(${CMAKE_CURRENT_LIST_DIR}/BindingTestHost.cmake)

file(GLOB object_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Objects/*.cs)
kavio_binding_test(bindings_objects CS_SOURCES ${object_scripts}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Objects/ObjectsTests.cpp
  SCRIPT_CLASSES ObjectTests.Holder ObjectTests.Needy ObjectTests.Single ObjectTests.Receiver ObjectTests.Destroyer ObjectTests.Note
    ObjectTests.NotAScriptableObject ObjectTests.SelfDestroyer ObjectTests.GameObjectDestroyer ObjectTests.ParentDestroyer
    ObjectTests.ConstructorDestroyer)
