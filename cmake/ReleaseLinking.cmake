# Optimised builds for Linux: a smaller program that starts with less work.
# Each function and datum gets its own section, so that the linker leaves out
# those no one calls (about 2 % of the program), and the program's ten
# thousand relative relocations are stored packed (a few kB instead of a
# quarter of a megabyte that the loader reads and keeps resident).
include(CheckLinkerFlag)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT WIN32 AND NOT VASKORINE_SANITIZE)
  check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" VASKORINE_HAS_PACKED_RELOCS)
  set(_optimised "$<OR:$<CONFIG:Release>,$<CONFIG:RelWithDebInfo>,$<CONFIG:MinSizeRel>>")
  add_compile_options("$<${_optimised}:-ffunction-sections;-fdata-sections>")
  add_link_options("$<${_optimised}:LINKER:--gc-sections>")
  if(VASKORINE_HAS_PACKED_RELOCS)
    add_link_options("$<${_optimised}:LINKER:-z,pack-relative-relocs>")
  endif()
endif()
