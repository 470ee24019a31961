# grinpad_test_program(NAME [WIN32] SOURCES... [LIBRARIES LIBS...] [DEFINITIONS DEFS...]): a
# small Windows program of the tests or the benchmark that drives or stands in for another
# program: Unicode, wmain (or wWinMain with WIN32), and the tests' own helpers
# (tests/support) on its include path.
function(grinpad_test_program name)
  cmake_parse_arguments(arg "WIN32" "" "LIBRARIES;DEFINITIONS" ${ARGN})
  if(arg_WIN32)
    add_executable(${name} WIN32 ${arg_UNPARSED_ARGUMENTS})
  else()
    add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  endif()
  target_compile_definitions(${name} PRIVATE UNICODE _UNICODE NOMINMAX ${arg_DEFINITIONS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
  target_link_options(${name} PRIVATE -municode)
endfunction()
