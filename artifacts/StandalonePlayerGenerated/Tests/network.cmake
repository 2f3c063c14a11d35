# The network unit over the started player: its calls typed from their
# lists, and the C# checks of the services' settings, the master server's
# settings and list, pings and connecting by GUID.
include(${CMAKE_CURRENT_LIST_DIR}/BindingTestHost.cmake)

file(GLOB network_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Network/*.cs)
kavio_binding_test(bindings_network
  CS_SOURCES ${network_scripts} ${CMAKE_CURRENT_LIST_DIR}/Frame/RegistrationWalk.cs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Network/NetworkBindingTests.cpp
  DEPS network)
