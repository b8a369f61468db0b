# Writes the help2man include file of fdmatch-tools(1): the hand-written
# sections of INCLUDE, then a COMMANDS section with every command's own
# --help, as the program prints it.
#
# cmake -DTOOLS=fdmatch-tools -DINCLUDE=fdmatch-tools.h2m -DOUTPUT=file -P command_sections.cmake
file(READ ${INCLUDE} text)
string(APPEND text "\n[COMMANDS]\n")
foreach(command IN ITEMS match scores svg dxf generate)
  execute_process(COMMAND ${TOOLS} ${command} --help
    OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TOOLS} ${command} --help ended with ${status}")
  endif()
  # Shown as printed: roff's escape character written as \e, a minus as
  # \- (not a hyphen, so that an option copied from the page works), and a
  # line that would read as a request (a leading dot or quote) made plain.
  string(REPLACE "\\" "\\e" help "${help}")
  string(REPLACE "-" "\\-" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  string(APPEND text ".SS ${command}\n.nf\n${help}.fi\n")
endforeach()
file(WRITE ${OUTPUT} "${text}")
