# The build a user installs and the demo runs (cmake -C cmake/release.cmake): optimised, without
# sanitizers, tests or benchmarks. The client package test builds the same.
set(CMAKE_BUILD_TYPE Release CACHE STRING "")
set(TINTRA_SANITIZE OFF CACHE BOOL "")
set(TINTRA_BUILD_TESTS OFF CACHE BOOL "")
set(TINTRA_BUILD_BENCH OFF CACHE BOOL "")
