# The library: one static core (also used by internal unit tests) and the shared module
# (libquorvex.so, or Quorvex.dll on 32-bit Windows) that exports exactly three functions.

# quorvex/version.h, written from project(... VERSION) so that the version lives in one place.
set(QVX_GENERATED_INCLUDE ${CMAKE_BINARY_DIR}/include)
configure_file(${CMAKE_SOURCE_DIR}/cmake/version.h.in ${QVX_GENERATED_INCLUDE}/quorvex/version.h @ONLY)

file(GLOB_RECURSE QVX_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
list(FILTER QVX_SOURCES EXCLUDE REGEX "/src/module/exports\\.cpp$")
if(WIN32)
  list(FILTER QVX_SOURCES EXCLUDE REGEX "/src/platform/.*_posix\\.cpp$")
else()
  list(FILTER QVX_SOURCES EXCLUDE REGEX "/src/platform/.*_windows\\.cpp$")
endif()

add_library(quorvex_core STATIC ${QVX_SOURCES})
target_include_directories(quorvex_core PUBLIC ${CMAKE_SOURCE_DIR}/include ${QVX_GENERATED_INCLUDE}
                           PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(quorvex_core PUBLIC QVX_BUILDING_LIBRARY)
set_target_properties(quorvex_core PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

add_library(quorvex SHARED ${CMAKE_SOURCE_DIR}/src/module/exports.cpp)
target_include_directories(quorvex
  PUBLIC $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include> $<BUILD_INTERFACE:${QVX_GENERATED_INCLUDE}>
         $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
  PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(quorvex PRIVATE QVX_BUILDING_LIBRARY)
set_target_properties(quorvex PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
if(WIN32)
  set_target_properties(quorvex PROPERTIES OUTPUT_NAME Quorvex PREFIX "" SUFFIX ".dll")
  target_link_libraries(quorvex PRIVATE
    -Wl,--whole-archive quorvex_core -Wl,--no-whole-archive
    ${CMAKE_SOURCE_DIR}/src/module/quorvex.def
    -static -static-libgcc -static-libstdc++ -Wl,--kill-at -Wl,--enable-stdcall-fixup)
  # Hosts call the __stdcall names (QvxInitialize@0); the DLL exports them undecorated. Two
  # import libraries map one to the other: libQuorvex.dll.a for MinGW, and Quorvex.lib in the
  # short-import format of Microsoft's linker, made by llvm-dlltool when it is installed.
  set(QVX_IMPORT_DEF ${CMAKE_SOURCE_DIR}/src/module/quorvex-import.def)
  find_program(QVX_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-16 llvm-dlltool-15 llvm-dlltool-14)
  set(QVX_MSVC_IMPORT_COMMAND)
  if(QVX_LLVM_DLLTOOL)
    set(QVX_MSVC_IMPORT_COMMAND COMMAND ${QVX_LLVM_DLLTOOL} -m i386 -k -d ${QVX_IMPORT_DEF} -D Quorvex.dll
                                        -l $<TARGET_LINKER_FILE_DIR:quorvex>/Quorvex.lib)
  else()
    message(WARNING "llvm-dlltool not found: no Quorvex.lib for Microsoft's linker")
  endif()
  add_custom_command(TARGET quorvex POST_BUILD
    COMMAND ${CMAKE_DLLTOOL} -k -d ${QVX_IMPORT_DEF} -D Quorvex.dll -l $<TARGET_LINKER_FILE:quorvex>
    ${QVX_MSVC_IMPORT_COMMAND}
    VERBATIM)
else()
  # libquorvex.so.MAJOR.MINOR, soname libquorvex.so.MAJOR: minor versions only add interfaces.
  set_target_properties(quorvex PROPERTIES VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}
                                           SOVERSION ${PROJECT_VERSION_MAJOR})
  target_link_libraries(quorvex PRIVATE
    -Wl,--whole-archive quorvex_core -Wl,--no-whole-archive
    -Wl,--version-script=${CMAKE_SOURCE_DIR}/src/module/exports.map -Wl,--no-undefined)
  set_target_properties(quorvex PROPERTIES LINK_DEPENDS ${CMAKE_SOURCE_DIR}/src/module/exports.map)
endif()
