# Movie and webcam textures over the started player: the webcam texture's
# scripting API on fake cameras, and the registered names of both classes.
include(${CMAKE_CURRENT_LIST_DIR}/BindingTestHost.cmake)

file(GLOB video_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Video/*.cs)
kavio_binding_test(bindings_video CS_SOURCES ${video_scripts}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Video/VideoBindingTests.cpp
  DEPS audio webcam movie_writer)
# The movie's sound once more on SDL's "dummy" driver, whose thread pulls
# the mix in real time.
kavio_binding_test(bindings_video_sdl CS_SOURCES ${video_scripts}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Video/VideoBindingTests.cpp
  DEPS audio webcam movie_writer)
if(TARGET test_bindings_video_sdl)
  target_compile_definitions(test_bindings_video_sdl PRIVATE KAVIO_VIDEO_SOUND_ON_SDL=1)
endif()
