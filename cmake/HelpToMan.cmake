# Writes a manual page from a program's --help texts, so that the page and
# the program never disagree. Run with cmake -P and:
#   PROGRAM  the program to ask          NAME     its name
#   SECTION  the manual section          SUMMARY  the one-line description
#   VERSION  the version                 OUT      the page to write

function(roff_text text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  # A line that starts with a dot or an apostrophe is not a request.
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(help_of program out)
  execute_process(COMMAND ${program} ${ARGN} --help OUTPUT_VARIABLE o ERROR_VARIABLE e
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
  set(${out} "${o}${e}" PARENT_SCOPE)
endfunction()

help_of("${PROGRAM}" main)
string(TOUPPER "${NAME}" upper)
roff_text("${main}" body)
set(page ".TH \"${upper}\" \"${SECTION}\" \"\" \"${NAME} ${VERSION}\" \"Harbor Lane Casebook\"\n")
string(APPEND page ".SH NAME\n${NAME} \\- ${SUMMARY}\n")
string(APPEND page ".SH DESCRIPTION\n.nf\n${body}\n.fi\n")
file(WRITE "${OUT}" "${page}")
