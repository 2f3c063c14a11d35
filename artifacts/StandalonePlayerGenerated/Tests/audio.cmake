# Audio over the started player: script filters on the mixer's path (the
# kit without real time, on a clock of the test's), and the registered names
# of the scripting API of audio.
include(${CMAKE_CURRENT_LIST_DIR}/BindingTestHost.cmake)

file(GLOB audio_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Audio/*.cs)
kavio_binding_test(bindings_audio CS_SOURCES ${audio_scripts}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Audio/AudioBindingTests.cpp
  SCRIPT_CLASSES AudioTests.Negate AudioTests.Thrower AudioTests.Generator AudioTests.Counter
  DEPS audio)
