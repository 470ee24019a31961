# The text cipher's keys are build settings: each must be nine ASCII letters. A wrong key
# stops the configuration with a clear message instead of building a program whose stored
# texts cannot be read.
function(grinpad_check_cipher_key name value)
  if(NOT value MATCHES "^[A-Za-z][A-Za-z][A-Za-z][A-Za-z][A-Za-z][A-Za-z][A-Za-z][A-Za-z][A-Za-z]$")
    message(FATAL_ERROR "${name} must be nine ASCII letters (A-Z, a-z), not \"${value}\"")
  endif()
endfunction()

# Script mode, for the tests: cmake -DNAME=... -DVALUE=... -P CipherKeys.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  grinpad_check_cipher_key("${NAME}" "${VALUE}")
  message(STATUS "${NAME} accepted")
endif()
