# Optimised builds for Linux: a smaller program that starts with less work.
# Each function and datum gets its own section, so that the linker leaves out
# those no one calls (about 2 % of the program), and the program's ten
# thousand relative relocations are stored packed (a few kB instead of a
# quarter of a megabyte that the loader reads and keeps resident).
#
# The functions that run from start to the table map and in a service round
# (cmake/function-order.txt, written by `./dev order`) are placed together
# at the front of the code. The kernel maps code in blocks of 64 kB around
# each page touched, so the start-up code, spread over the whole program,
# kept nearly all of its 6 MB resident; gathered, about a fifth of it.
include(CheckLinkerFlag)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT WIN32 AND NOT VASKORINE_SANITIZE)
  check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" VASKORINE_HAS_PACKED_RELOCS)
  set(VASKORINE_OPTIMISED "$<OR:$<CONFIG:Release>,$<CONFIG:RelWithDebInfo>,$<CONFIG:MinSizeRel>>")
  add_compile_options("$<${VASKORINE_OPTIMISED}:-ffunction-sections;-fdata-sections>")
  add_link_options("$<${VASKORINE_OPTIMISED}:LINKER:--gc-sections>")
  if(VASKORINE_HAS_PACKED_RELOCS)
    add_link_options("$<${VASKORINE_OPTIMISED}:LINKER:-z,pack-relative-relocs>")
  endif()

  # Off for the build that `./dev order` profiles: callgrind names only the
  # functions that lie in the program's one .text section.
  option(VASKORINE_FUNCTION_ORDER "Place the listed start-up functions at the front" ON)
  set(_order_list "${PROJECT_SOURCE_DIR}/cmake/function-order.txt")
  unset(VASKORINE_FUNCTION_ORDER_SCRIPT)
  if(VASKORINE_FUNCTION_ORDER AND EXISTS "${_order_list}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_order_list}")
    file(STRINGS "${_order_list}" _functions REGEX "^[^#]")
    # A linker script that adds one output section in front of the default
    # script's .text. Complete and base object constructors (C1/C2) and
    # destructors (D1/D2) share the base one's section, which the profile
    # names by the complete one.
    set(_script "SECTIONS\n{\n  .text.vaskorine_order :\n  {\n")
    foreach(_function IN LISTS _functions)
      string(REGEX REPLACE "([CD])1([EI])" "\\12\\2" _base "${_function}")
      if(_base STREQUAL _function)
        string(APPEND _script "    *(.text.${_function})\n")
      else()
        string(APPEND _script "    *(.text.${_function} .text.${_base})\n")
      endif()
    endforeach()
    string(APPEND _script "  }\n}\nINSERT BEFORE .text;\n")
    set(_order_script "${CMAKE_BINARY_DIR}/function-order.ld")
    file(CONFIGURE OUTPUT "${_order_script}" CONTENT "${_script}" @ONLY)
    check_linker_flag(CXX "-Wl,-T,${_order_script}" VASKORINE_HAS_FUNCTION_ORDER)
    if(VASKORINE_HAS_FUNCTION_ORDER)
      set(VASKORINE_FUNCTION_ORDER_SCRIPT "${_order_script}")
    endif()
  endif()
endif()

# vaskorine_order_functions(<target>): links the till's program <target> with
# its functions in that order (optimised Linux builds with GNU ld).
function(vaskorine_order_functions target)
  if(VASKORINE_FUNCTION_ORDER_SCRIPT)
    target_link_options(${target} PRIVATE "$<${VASKORINE_OPTIMISED}:LINKER:-T,${VASKORINE_FUNCTION_ORDER_SCRIPT}>")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${VASKORINE_FUNCTION_ORDER_SCRIPT}")
  endif()
endfunction()

# vaskorine_size_optimised(<target> <regex> <header>): in optimised Linux
# builds the target's sources are compiled for size, except those whose paths
# match <regex>: the code that runs for every answer and every refresh keeps
# the build's optimisation for speed. Screens and services that run once per
# tap lose no time that anyone sees, and their code is a third smaller, so
# that the till keeps less of it resident once a service has run through them.
# The target's precompiled header is made for size, which GCC does not take
# for a source compiled otherwise; those sources read <header> (the target's
# precompiled header, relative to the calling folder) as text instead.
function(vaskorine_size_optimised target hot header)
  if(NOT DEFINED VASKORINE_OPTIMISED)
    return()
  endif()
  target_compile_options(${target} PRIVATE "$<$<CONFIG:Release>:-Os>")
  get_target_property(_sources ${target} SOURCES)
  list(FILTER _sources INCLUDE REGEX "${hot}")
  set_source_files_properties(${_sources} PROPERTIES
    SKIP_PRECOMPILE_HEADERS ON
    COMPILE_OPTIONS "$<$<CONFIG:Release>:-O3>;-include;${CMAKE_CURRENT_SOURCE_DIR}/${header}")
endfunction()
