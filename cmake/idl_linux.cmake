# Linux build of the interface header, the GUIDs and the type information, all generated from
# server/TintraSrvr.idl by server/idl2cpp.py (the Windows build gets the same from widl).
#
#   tintra_idl       INTERFACE  include directory with the generated TintraSrvr.h
#   tintra_guids     STATIC     IID_/CLSID_/DIID_/LIBID_ definitions (TintraSrvr_i.cpp)
#   tintra_typeinfo  OBJECT     the type library as data + call thunks + PlatformTypeLibResource;
#                               link its objects into the server module only
#
# tintra_idl_generate() generates the same three files from any other IDL (used by tests).
include_guard(GLOBAL)

if(WIN32)
  return()
endif()

find_package(Python3 REQUIRED COMPONENTS Interpreter)
# Cached so that tintra_idl_generate() finds them from any directory.
set(TINTRA_PYTHON ${Python3_EXECUTABLE} CACHE INTERNAL "Python 3 for the build-time generators")
set(TINTRA_IDL2CPP ${PROJECT_SOURCE_DIR}/server/idl2cpp.py CACHE INTERNAL "The IDL-to-C++ generator")

# tintra_idl_generate(<idl> <output dir> <base name>) adds the rule that writes
# <base>.h, <base>_i.cpp and <base>_typeinfo.cpp into <output dir>. The files can be used as
# sources only in the directory that calls this.
function(tintra_idl_generate idl out_dir base)
  add_custom_command(
    OUTPUT ${out_dir}/${base}.h ${out_dir}/${base}_i.cpp ${out_dir}/${base}_typeinfo.cpp
    COMMAND ${TINTRA_PYTHON} ${TINTRA_IDL2CPP} ${idl}
            --header ${out_dir}/${base}.h --guids ${out_dir}/${base}_i.cpp
            --typeinfo ${out_dir}/${base}_typeinfo.cpp
    DEPENDS ${idl} ${TINTRA_IDL2CPP}
    COMMENT "Generating ${base}.h, GUIDs and type information"
    VERBATIM)
endfunction()

set(TINTRA_IDL_DIR ${CMAKE_BINARY_DIR}/generated/idl)
tintra_idl_generate(${PROJECT_SOURCE_DIR}/server/TintraSrvr.idl ${TINTRA_IDL_DIR} TintraSrvr)
add_custom_target(tintra_idl_generated DEPENDS
  ${TINTRA_IDL_DIR}/TintraSrvr.h ${TINTRA_IDL_DIR}/TintraSrvr_i.cpp ${TINTRA_IDL_DIR}/TintraSrvr_typeinfo.cpp)

add_library(tintra_idl INTERFACE)
target_include_directories(tintra_idl INTERFACE $<BUILD_INTERFACE:${TINTRA_IDL_DIR}>)
target_link_libraries(tintra_idl INTERFACE tintra_platform)
add_dependencies(tintra_idl tintra_idl_generated)

add_library(tintra_guids STATIC ${TINTRA_IDL_DIR}/TintraSrvr_i.cpp)
target_link_libraries(tintra_guids PUBLIC tintra_idl)

add_library(tintra_typeinfo OBJECT ${TINTRA_IDL_DIR}/TintraSrvr_typeinfo.cpp)
target_link_libraries(tintra_typeinfo PUBLIC tintra_idl)
