# Writes the build number header at build time: the number set at configure
# time (VASKORINE_BUILD_NUMBER), else the count of commits of the checkout,
# else none. The header changes only when the number does.
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -DFIXED=... -P BuildNumber.cmake
set(number "${FIXED}")
if(number STREQUAL "")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C "${SOURCE_DIR}" rev-list --count HEAD
      OUTPUT_VARIABLE number OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    if(failed)
      set(number "")
    endif()
  endif()
endif()
set(content "#pragma once\n// Generated at build time by cmake/BuildNumber.cmake; do not edit.\nnamespace vpos::build {\ninline constexpr const char* kBuildNumber = \"${number}\";\n}\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
