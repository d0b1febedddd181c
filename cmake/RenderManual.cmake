# Renders a manual page as plain text with Windows line ends, for the Windows package:
#   cmake -DGROFF=groff -DPAGE=man/korlin.1 -DOUT=korlin.txt -P RenderManual.cmake
# Any groff warning fails the build, so the text cannot silently lose a part of the page.
execute_process(COMMAND ${GROFF} -ww -man -Tascii -P-c -P-b -P-o -P-u ${PAGE}
  OUTPUT_VARIABLE text ERROR_VARIABLE warnings RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff could not render ${PAGE} (status ${status}):\n${warnings}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
