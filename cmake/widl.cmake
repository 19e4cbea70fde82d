# Wine's IDL compiler and what it reads, found where Debian's packages put them:
#   TINTRA_WIDL          widl (wine64-tools: /usr/lib/wine/widl, /usr/bin/widl-stable; other
#                        distributions and a Wine built from source: widl on PATH)
#   TINTRA_WIDL_INCLUDE  the folder of oaidl.idl and ocidl.idl (libwine-dev)
#   TINTRA_WIDL_TLB_DIR  the folder of stdole2.tlb (libwine)
#   TINTRA_WIDL_FLAGS    the flags that make widl use exactly these
#   TINTRA_WIDL_FOUND    all three were found
# Nothing is required here: the Windows build requires them, the Linux tests that compare with
# widl's output are left out without them. Each directory that includes this sees the results
# (the finds are cached, so including it again costs nothing).

find_program(TINTRA_WIDL NAMES widl widl-stable
  HINTS /usr/lib/wine /usr/lib64/wine /usr/lib/x86_64-linux-gnu/wine
  NO_CMAKE_FIND_ROOT_PATH
  DOC "Wine's IDL compiler")
find_path(TINTRA_WIDL_INCLUDE oaidl.idl
  PATHS /usr/include/wine/wine/windows /usr/include/wine/windows
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
  DOC "Wine's IDL files (oaidl.idl, ocidl.idl)")
find_path(TINTRA_WIDL_TLB_DIR stdole2.tlb
  PATHS /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib/wine/x86_64-windows
        /usr/lib64/wine/x86_64-windows
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
  DOC "The folder of Wine's stdole2.tlb")

if(TINTRA_WIDL AND TINTRA_WIDL_INCLUDE AND TINTRA_WIDL_TLB_DIR)
  set(TINTRA_WIDL_FOUND TRUE)
  set(TINTRA_WIDL_FLAGS -m64 --nostdinc -I ${TINTRA_WIDL_INCLUDE} -L ${TINTRA_WIDL_TLB_DIR})
else()
  set(TINTRA_WIDL_FOUND FALSE)
  set(TINTRA_WIDL_FLAGS "")
endif()

# tintra_require_widl(): stops the configure step with what is missing and which package gives it.
function(tintra_require_widl)
  set(missing "")
  if(NOT TINTRA_WIDL)
    list(APPEND missing "widl (Debian: wine64-tools)")
  endif()
  if(NOT TINTRA_WIDL_INCLUDE)
    list(APPEND missing "oaidl.idl (Debian: libwine-dev)")
  endif()
  if(NOT TINTRA_WIDL_TLB_DIR)
    list(APPEND missing "stdole2.tlb (Debian: libwine)")
  endif()
  if(missing)
    list(JOIN missing ", " text)
    message(FATAL_ERROR "The Windows build needs Wine's IDL compiler and files; not found: ${text}. "
                        "scripts/install-deps.sh installs them.")
  endif()
endfunction()
