# Shared by the cmake -P scripts of the install and package tests.

# Fails with the caller's message unless every named variable was passed in.
function(require_variables script)
  foreach(var ${ARGN})
    if(NOT DEFINED ${var})
      message(FATAL_ERROR "${script}: ${var} not set")
    endif()
  endforeach()
endfunction()

# Runs a command; fails the test, with its output, when it fails. Its
# output (standard output and error together) is left in `output`.
function(run step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${step} failed (${rc}):\n  ${ARGN}\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()
