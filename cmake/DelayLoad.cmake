# DLLs loaded when first used. The program needs WinHTTP, WinINet, CRYPT32, WINTRUST, OLEACC,
# OLEAUT32, BCRYPT and VERSION only for an update check, a stored proxy password, a screen reader,
# a drag or another program file's version, so it does not load them at start: it links delay-load import libraries made by dlltool
# from the lists in cmake/delayload/*.def, and the first call of one of their functions
# loads the DLL (from system32 only: see src/win/services/DelayLoad.cpp). A function missing from its
# list fails the link with an undefined __imp_ symbol: add it to the list.
#
#   grinpad_delay_import_libraries(VAR dll...)
# makes the import libraries of the named DLLs (winhttp, wininet...) and sets VAR to their
# paths, for target_link_libraries; the target grinpad_delay_imports builds them.
function(grinpad_delay_import_libraries var)
  if(NOT CMAKE_DLLTOOL)
    find_program(CMAKE_DLLTOOL NAMES ${GRINPAD_MINGW_PREFIX}-dlltool dlltool REQUIRED)
  endif()
  set(libraries)
  foreach(dll IN LISTS ARGN)
    set(def ${PROJECT_SOURCE_DIR}/cmake/delayload/${dll}.def)
    set(library ${CMAKE_BINARY_DIR}/delayload/lib${dll}_delay.a)
    add_custom_command(OUTPUT ${library}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/delayload
      COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --dllname ${dll}.dll --output-delaylib ${library}
      DEPENDS ${def}
      COMMENT "Delay-load import library of ${dll}.dll"
      VERBATIM)
    list(APPEND libraries ${library})
  endforeach()
  add_custom_target(grinpad_delay_imports DEPENDS ${libraries})
  set(${var} ${libraries} PARENT_SCOPE)
endfunction()
