cmake_policy(SET CMP0057 NEW) # IN_LIST
# Reads Tessmark.dll's export table and fails unless it names exactly
# ClassFactoryFunc (ordinal 1) and ClearXMLSrcDataCacheFunc (ordinal 2), and
# unless it imports only the system's own DLLs.
execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${MODULE}")
endif()

string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)+" table "${dump}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [A-Za-z_][A-Za-z0-9_]*" names "${table}")
list(TRANSFORM names REPLACE "^\\[ *[0-9]+\\] " "")
if(NOT names STREQUAL "ClassFactoryFunc;ClearXMLSrcDataCacheFunc")
  message(FATAL_ERROR "exports: ${names}")
endif()
if(NOT dump MATCHES "\\+base\\[   1\\][^\n]*\n[^\n]*\\+base\\[   2\\]")
  message(FATAL_ERROR "the exports are not ordinals 1 and 2")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
list(TRANSFORM imports REPLACE "DLL Name: " "")
list(TRANSFORM imports TOLOWER)
set(system advapi32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll user32.dll)
foreach(import IN LISTS imports)
  if(NOT import IN_LIST system)
    message(FATAL_ERROR "imports a DLL that is not the system's: ${import}")
  endif()
endforeach()
message(STATUS "exports: ${names}; imports: ${imports}")
