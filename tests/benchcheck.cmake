# Runs "<VEXLOR> bench" and fails unless it ends normally with the line
# "<nodes> nodes <nps> nps", nodes equal to the number in the EXPECTED file.
#   cmake -DVEXLOR=<engine> -DEXPECTED=<file> [-DEMULATOR=<runner>] -P benchcheck.cmake
# EMULATOR (a list) runs the engine of a cross build: wine or qemu-aarch64-static.
file(READ "${EXPECTED}" expected)
string(STRIP "${expected}" expected)

execute_process(COMMAND ${EMULATOR} "${VEXLOR}" bench
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)

# The program ends an orderly command-line mode with status 1; a sanitizer
# report or a crash after the line was printed shows as a different status
# or as text on standard error.
if(NOT status STREQUAL "1" OR NOT errors STREQUAL "")
  message(FATAL_ERROR "vexlor bench did not end normally (status ${status}):\n${output}${errors}")
endif()

# Testing frameworks read the last line that names nodes and nps.
if(NOT output MATCHES "(^|\n)([0-9]+) nodes ([0-9]+) nps\n$")
  message(FATAL_ERROR "vexlor bench did not end with a '<nodes> nodes <nps> nps' line:\n${output}")
endif()
set(nodes "${CMAKE_MATCH_2}")

if(NOT nodes STREQUAL expected)
  message(FATAL_ERROR "Bench changed: vexlor bench searched ${nodes} nodes, ${EXPECTED} says ${expected}.\n"
    "If the search was meant to change, write ${nodes} there and say 'Bench: ${nodes}' in the commit message.")
endif()
message(STATUS "Bench: ${nodes} (${CMAKE_MATCH_3} nps)")
