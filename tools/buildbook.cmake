# Builds an opening book with the engine's own "-buildbook" mode and fails
# the build when that does not succeed. The engine ends an orderly run with
# exit status 1, so that is the status expected here.
#
#   cmake -DVEXLOR=<engine> -DPGN=<games.pgn> -DBOOK=<book.bin> -DDEPTH=20 -DCOUNT=2 -P tools/buildbook.cmake
#
# EMULATOR (optional, a list) runs the engine of a cross build: wine or
# qemu-aarch64-static.
foreach(variable VEXLOR PGN BOOK DEPTH COUNT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "buildbook.cmake: ${variable} is not set")
  endif()
endforeach()

get_filename_component(book_directory "${BOOK}" DIRECTORY)
file(REMOVE "${BOOK}")
execute_process(
  COMMAND ${EMULATOR} "${VEXLOR}" -buildbook "${PGN}" "${BOOK}" "${DEPTH}" "${COUNT}"
  WORKING_DIRECTORY "${book_directory}"
  RESULT_VARIABLE status
  OUTPUT_QUIET)
if(NOT status EQUAL 1 OR NOT EXISTS "${BOOK}")
  message(FATAL_ERROR "Building the opening book ${BOOK} from ${PGN} failed (exit status ${status})")
endif()
