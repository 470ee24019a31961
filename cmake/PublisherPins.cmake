# Publisher key pins: the program starts a downloaded setup only when the certificate that
# Windows' trust verification checked carries one of these keys. A pin is the SHA-256 of a
# certificate's SubjectPublicKeyInfo (DER), in lower-case hexadecimal:
#   openssl x509 -pubkey -noout -in CERT | openssl pkey -pubin -outform der | sha256sum
#
# grinpad_add_publisher_pins(NAME [CERT file] [BACKUP file-or-pin] [GENERATED])
#   An OBJECT library NAME whose one source defines PublisherKeyPins() with the pin of CERT
#   and, when given, of BACKUP (a second certificate, or a pin written in hexadecimal).
#   Link it directly into each program; the program's other parts find the pins there.
#   Without CERT the program has no pin and starts no setup. Pins are computed at configure
#   time; with GENERATED the certificates are made by the build, and their pins when they are.
#
# Run as a script (cmake -DCERT=... -DBACKUP=... -DOUT=... -P PublisherPins.cmake) it writes
# that source file; the build does so for GENERATED certificates.

# grinpad_public_key_pin(OUT_VAR CERT): the pin of a certificate file, PEM or DER.
function(grinpad_public_key_pin out_var cert)
  find_program(GRINPAD_OPENSSL openssl)
  if(NOT GRINPAD_OPENSSL)
    message(FATAL_ERROR "openssl is needed for the publisher pin of ${cert} (Debian package openssl)")
  endif()
  set(key_der ${CMAKE_CURRENT_BINARY_DIR}/publisher-pin-key.der)
  if(CMAKE_SCRIPT_MODE_FILE)
    get_filename_component(key_der "${OUT}.key.der" ABSOLUTE)
  endif()
  foreach(form PEM DER)
    execute_process(
      COMMAND ${GRINPAD_OPENSSL} x509 -inform ${form} -in ${cert} -pubkey -noout
      COMMAND ${GRINPAD_OPENSSL} pkey -pubin -outform der -out ${key_der}
      RESULTS_VARIABLE results
      OUTPUT_QUIET ERROR_QUIET)
    if(results MATCHES "^0;0$" AND EXISTS ${key_der})
      file(SHA256 ${key_der} pin)
      file(REMOVE ${key_der})
      set(${out_var} ${pin} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  file(REMOVE ${key_der})
  message(FATAL_ERROR "No public key could be read from the certificate ${cert}")
endfunction()

# grinpad_publisher_pins(OUT_VAR CERT BACKUP): the list of pins.
function(grinpad_publisher_pins out_var cert backup)
  set(pins)
  if(cert)
    grinpad_public_key_pin(pin ${cert})
    list(APPEND pins ${pin})
  endif()
  if(backup)
    if(EXISTS "${backup}")
      grinpad_public_key_pin(pin ${backup})
    elseif(backup MATCHES "^[0-9A-Fa-f]+$")
      string(LENGTH "${backup}" length)
      if(NOT length EQUAL 64)
        message(FATAL_ERROR "A backup pin in hexadecimal has 64 digits (SHA-256): ${backup}")
      endif()
      string(TOLOWER ${backup} pin)
    else()
      message(FATAL_ERROR "The backup key is neither a certificate file nor a pin in hexadecimal: ${backup}")
    endif()
    list(APPEND pins ${pin})
  endif()
  if(backup AND NOT cert)
    message(FATAL_ERROR "A backup key is pinned only beside the signing certificate (GRINPAD_SIGN_CERT)")
  endif()
  set(${out_var} ${pins} PARENT_SCOPE)
endfunction()

# Writes the source file OUT that defines PublisherKeyPins(); an unchanged file is left as is.
function(grinpad_write_publisher_pins out pins)
  set(items "")
  foreach(pin IN LISTS pins)
    string(APPEND items "\"${pin}\", ")
  endforeach()
  set(text "// Made by the build from its signing certificates (cmake/PublisherPins.cmake).
#include \"PublisherPins.h\"

namespace grinpad {

std::vector<std::string> PublisherKeyPins() { return {${items}}; }

}  // namespace grinpad
")
  file(CONFIGURE OUTPUT ${out} CONTENT "${text}" @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  grinpad_publisher_pins(pins "${CERT}" "${BACKUP}")
  grinpad_write_publisher_pins(${OUT} "${pins}")
  return()
endif()

set(GRINPAD_PUBLISHER_PINS_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(grinpad_add_publisher_pins name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "GENERATED" "CERT;BACKUP" "")
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}/PublisherPins.cpp)
  if(arg_GENERATED)
    set(depends)
    foreach(file IN ITEMS ${arg_CERT} ${arg_BACKUP})
      if(NOT file MATCHES "^[0-9A-Fa-f]+$")
        list(APPEND depends ${file})  # a certificate, not a pin
      endif()
    endforeach()
    add_custom_command(OUTPUT ${source}
      COMMAND ${CMAKE_COMMAND} -DCERT=${arg_CERT} -DBACKUP=${arg_BACKUP} -DOUT=${source}
              -P ${GRINPAD_PUBLISHER_PINS_SCRIPT}
      DEPENDS ${depends} ${GRINPAD_PUBLISHER_PINS_SCRIPT}
      COMMENT "Pinning the publisher keys (${name})"
      VERBATIM)
  else()
    grinpad_publisher_pins(pins "${arg_CERT}" "${arg_BACKUP}")
    grinpad_write_publisher_pins(${source} "${pins}")
    # A changed certificate changes the pins.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${arg_CERT})
    if(arg_BACKUP AND EXISTS "${arg_BACKUP}")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${arg_BACKUP})
    endif()
  endif()
  add_library(${name} OBJECT ${source})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/win/program)
endfunction()
