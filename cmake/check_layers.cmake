# Include check of the layers: run as `cmake -DQM_SRC=<src> -DQM_RULES=<qm_layers.cmake>
# -P check_layers.cmake`. A core file (src/<sub>/*.cpp|h) may include only its
# own subsystem and those below it (QM_REACH_<sub>), and no window (ui) folder.
# Fails with every offending line.
cmake_minimum_required(VERSION 3.25)
include(${QM_RULES})
set(offences "")
foreach(sub ${QM_SUBSYSTEMS})
  file(GLOB files ${QM_SRC}/${sub}/*.cpp ${QM_SRC}/${sub}/*.h)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][A-Za-z0-9_]+/")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" target "${line}")
      string(REGEX REPLACE "/.*$" "" top "${target}")
      if(NOT top IN_LIST QM_SUBSYSTEMS)
        continue()  # Qt, system and library headers
      endif()
      if(NOT top IN_LIST QM_REACH_${sub} OR target MATCHES "^[^/]+/ui/")
        file(RELATIVE_PATH rel ${QM_SRC} ${f})
        string(APPEND offences "  src/${rel}: ${target} (${sub} may include: ${QM_REACH_${sub}})\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(offences)
  message(FATAL_ERROR "Upward includes (lower layers never call up):\n${offences}")
endif()
