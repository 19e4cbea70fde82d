# The project's version for the programs' --version: written once, in project(), and handed to
# the programs through a generated header (target tintra_version).
configure_file(${CMAKE_CURRENT_LIST_DIR}/tintra_version.h.in ${CMAKE_BINARY_DIR}/generated/version/tintra_version.h
               @ONLY)
add_library(tintra_version INTERFACE)
target_include_directories(tintra_version INTERFACE ${CMAKE_BINARY_DIR}/generated/version)
