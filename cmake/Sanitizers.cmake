# The test build runs with AddressSanitizer and UndefinedBehaviorSanitizer;
# any report ends the process with an error, so CTest sees a failure.
if(VASKORINE_SANITIZE AND NOT MSVC)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  # Line tables are enough for the sanitizers' reports and keep the test
  # build's objects and executables a third of their size with full debug info.
  add_compile_options(-g1)
endif()
