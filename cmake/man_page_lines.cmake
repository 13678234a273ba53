# cmake -DPAGE=<page.1> -DPROGRAM=<name> -P man_page_lines.cmake
# help2man fills the lines of a help text into one paragraph; the lines that
# name the program (its usage and command lists) each keep a line of their own.
file(READ ${PAGE} text)
string(REGEX REPLACE "\n(${PROGRAM} )" "\n.br\n\\1" text "${text}")
file(WRITE ${PAGE} "${text}")
