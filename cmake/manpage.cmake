# cmake -DPROGRAM=missionkit -DHELP2MAN=help2man -DSECTIONS=missionkit.h2m -DOUT=missionkit.1 -P manpage.cmake
#
# The manual page: help2man reads the program's --help and --version; each command's own --help
# (the commands as --help lists them) becomes a section of its own, so the page lists every option.
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed (${rc})")
endif()
string(REGEX MATCH "\nSubcommands:\n(.*)" listed "${help}")
string(REGEX MATCHALL "\n  [a-z][a-z-]*" commands "\n${CMAKE_MATCH_1}")

# roff text set as it stands: backslashes, minus signs and lines that begin with a control character.
function(roff_preformatted text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

get_filename_component(name ${PROGRAM} NAME)
set(page "[COMMANDS]\n")
foreach(c ${commands})
  string(STRIP "${c}" c)
  execute_process(COMMAND ${PROGRAM} ${c} --help OUTPUT_VARIABLE text ERROR_QUIET RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)  # `play` without the viewer built
    continue()
  endif()
  string(STRIP "${text}" text)
  roff_preformatted("${text}" text)
  string(APPEND page ".SS \"${name} ${c}\"\n.nf\n${text}\n.fi\n")
endforeach()
file(READ ${SECTIONS} sections)
get_filename_component(outdir ${OUT} DIRECTORY)
file(WRITE ${outdir}/missionkit-commands.h2m "${page}\n${sections}")
execute_process(COMMAND ${HELP2MAN} --no-info --section=1 "--name=run mission scenarios headless and check level data"
                        --include=${outdir}/missionkit-commands.h2m --output=${OUT} ${PROGRAM}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "help2man failed (${rc})")
endif()
