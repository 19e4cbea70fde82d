# Windows build: widl compiles server/TintraSrvr.idl into the interface header, the GUID
# definitions and the type library. Gives the same targets as the Linux generator:
#   tintra_idl     INTERFACE, include dir holding TintraSrvr.h
#   tintra_guids   STATIC, TintraSrvr_i.c
# and TINTRA_TYPELIB, the path of TintraSrvr.tlb (TYPELIB 1 of the module's resources).
include_guard(GLOBAL)

include(${CMAKE_CURRENT_LIST_DIR}/widl.cmake)
tintra_require_widl()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(TINTRA_IDL_SOURCE ${PROJECT_SOURCE_DIR}/server/TintraSrvr.idl)
set(TINTRA_IDL_DIR ${CMAKE_BINARY_DIR}/idl)
set(TINTRA_IDL_HEADER ${TINTRA_IDL_DIR}/TintraSrvr.h)
set(TINTRA_IDL_GUIDS ${TINTRA_IDL_DIR}/TintraSrvr_i.c)
set(TINTRA_TYPELIB ${TINTRA_IDL_DIR}/TintraSrvr.tlb)

add_custom_command(
  OUTPUT ${TINTRA_IDL_HEADER} ${TINTRA_IDL_GUIDS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TINTRA_IDL_DIR}
  COMMAND ${TINTRA_WIDL} ${TINTRA_WIDL_FLAGS}
          -h -H ${TINTRA_IDL_HEADER} -u -U ${TINTRA_IDL_GUIDS} ${TINTRA_IDL_SOURCE}
  DEPENDS ${TINTRA_IDL_SOURCE}
  COMMENT "widl: TintraSrvr.h, TintraSrvr_i.c"
  VERBATIM)

# widl 8.0 leaves the escapes \n, \t and \xHH of help strings in the library verbatim;
# server/tlb_unescape.py turns them into the bytes they stand for.
set(tintra_tlb_unescape ${PROJECT_SOURCE_DIR}/server/tlb_unescape.py)
set(tintra_raw_tlb ${TINTRA_IDL_DIR}/widl/TintraSrvr.tlb)
add_custom_command(
  OUTPUT ${TINTRA_TYPELIB}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TINTRA_IDL_DIR}/widl
  COMMAND ${TINTRA_WIDL} ${TINTRA_WIDL_FLAGS} -t -T ${tintra_raw_tlb} ${TINTRA_IDL_SOURCE}
  COMMAND Python3::Interpreter ${tintra_tlb_unescape} ${tintra_raw_tlb} ${TINTRA_TYPELIB}
  DEPENDS ${TINTRA_IDL_SOURCE} ${tintra_tlb_unescape}
  COMMENT "widl: TintraSrvr.tlb"
  VERBATIM)

add_custom_target(tintra_idl_generated
  DEPENDS ${TINTRA_IDL_HEADER} ${TINTRA_IDL_GUIDS} ${TINTRA_TYPELIB})

add_library(tintra_idl INTERFACE)
target_include_directories(tintra_idl INTERFACE ${TINTRA_IDL_DIR})
add_dependencies(tintra_idl tintra_idl_generated)

add_library(tintra_guids STATIC ${TINTRA_IDL_GUIDS})
target_link_libraries(tintra_guids PUBLIC tintra_idl)
add_dependencies(tintra_guids tintra_idl_generated)

# The module's resource script embeds the type library; rebuild it when the library changes.
set_source_files_properties(${PROJECT_SOURCE_DIR}/server/windows/TintraSrvr.rc PROPERTIES
  OBJECT_DEPENDS ${TINTRA_TYPELIB}
  INCLUDE_DIRECTORIES ${TINTRA_IDL_DIR}
  COMPILE_DEFINITIONS "TINTRA_VERSION_MAJOR=${PROJECT_VERSION_MAJOR};TINTRA_VERSION_MINOR=${PROJECT_VERSION_MINOR}")
