# Type information and late binding: ITypeLib/ITypeInfo over generated descriptions,
# DispGetIDsOfNames/DispInvoke, loading and registering type libraries.
target_sources(tintra_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dispinvoke.cpp
  ${CMAKE_CURRENT_LIST_DIR}/typeinfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/typeinfo_stdole.cpp
  ${CMAKE_CURRENT_LIST_DIR}/typelib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/typelib_load.cpp
  ${CMAKE_CURRENT_LIST_DIR}/typelib_register.cpp
)
