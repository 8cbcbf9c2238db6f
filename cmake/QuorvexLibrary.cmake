# The library: one static core (also used by internal unit tests) and the shared module
# (libquorvex.so, or Quorvex.dll on 32-bit Windows) that exports exactly three functions.

file(GLOB_RECURSE QVX_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
list(FILTER QVX_SOURCES EXCLUDE REGEX "/src/module/exports\\.cpp$")
if(WIN32)
  list(FILTER QVX_SOURCES EXCLUDE REGEX "/src/platform/.*_posix\\.cpp$")
else()
  list(FILTER QVX_SOURCES EXCLUDE REGEX "/src/platform/.*_windows\\.cpp$")
endif()

add_library(quorvex_core STATIC ${QVX_SOURCES})
target_include_directories(quorvex_core PUBLIC ${CMAKE_SOURCE_DIR}/include PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(quorvex_core PUBLIC QVX_BUILDING_LIBRARY)
set_target_properties(quorvex_core PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

add_library(quorvex SHARED ${CMAKE_SOURCE_DIR}/src/module/exports.cpp)
target_include_directories(quorvex PUBLIC ${CMAKE_SOURCE_DIR}/include PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(quorvex PRIVATE QVX_BUILDING_LIBRARY)
set_target_properties(quorvex PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
if(WIN32)
  set_target_properties(quorvex PROPERTIES OUTPUT_NAME Quorvex PREFIX "" SUFFIX ".dll")
  target_link_libraries(quorvex PRIVATE
    -Wl,--whole-archive quorvex_core -Wl,--no-whole-archive
    ${CMAKE_SOURCE_DIR}/src/module/quorvex.def
    -static -static-libgcc -static-libstdc++ -Wl,--kill-at -Wl,--enable-stdcall-fixup)
  # Hosts call the __stdcall names (QvxInitialize@0); the DLL exports them undecorated.
  add_custom_command(TARGET quorvex POST_BUILD
    COMMAND ${CMAKE_DLLTOOL} -k -d ${CMAKE_SOURCE_DIR}/src/module/quorvex-import.def -D Quorvex.dll
            -l $<TARGET_LINKER_FILE:quorvex>
    VERBATIM)
else()
  target_link_libraries(quorvex PRIVATE
    -Wl,--whole-archive quorvex_core -Wl,--no-whole-archive
    -Wl,--version-script=${CMAKE_SOURCE_DIR}/src/module/exports.map -Wl,--no-undefined)
  set_target_properties(quorvex PROPERTIES LINK_DEPENDS ${CMAKE_SOURCE_DIR}/src/module/exports.map)
endif()
