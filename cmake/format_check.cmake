# Layout check: `cmake -DQM_ROOT=<source root> -DQM_CLANG_FORMAT=<program> -P format_check.cmake`.
# Every *.cpp and *.h under src tools app tests fuzz bench must be as the
# clang-format of the major version named in .clang-format lays it out.
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${QM_ROOT}/.clang-format pin REGEX "^# clang-format major version: [0-9]+")
string(REGEX REPLACE "^# clang-format major version: ([0-9]+).*$" "\\1" wanted "${pin}")
if(NOT wanted)
  message(FATAL_ERROR ".clang-format names no clang-format major version")
endif()
if(NOT QM_CLANG_FORMAT)
  message(FATAL_ERROR "format-check: clang-format ${wanted} not found (install clang-format-${wanted})")
endif()
execute_process(COMMAND ${QM_CLANG_FORMAT} --version OUTPUT_VARIABLE version_text)
string(REGEX MATCH "version ([0-9]+)\\." _ "${version_text}")
if(NOT CMAKE_MATCH_1 STREQUAL wanted)
  message(FATAL_ERROR "format-check: ${QM_CLANG_FORMAT} is clang-format ${CMAKE_MATCH_1}, "
                      ".clang-format asks for ${wanted}: layouts differ between versions")
endif()
set(files)
foreach(dir src tools app tests fuzz bench)
  file(GLOB_RECURSE found ${QM_ROOT}/${dir}/*.cpp ${QM_ROOT}/${dir}/*.h)
  list(APPEND files ${found})
endforeach()
list(SORT files)
execute_process(COMMAND ${QM_CLANG_FORMAT} --dry-run --Werror ${files}
                WORKING_DIRECTORY ${QM_ROOT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "format-check: files above are not laid out as .clang-format says "
                      "(clang-format -i <file>)")
endif()
