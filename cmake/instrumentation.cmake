# Sanitizer and fuzzing builds. Included before any target is defined, so the
# options reach every library the tests and fuzzers link.
option(HEDGEROW_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(HEDGEROW_FUZZ "Build the libFuzzer targets in fuzz/ (clang only; sanitizers on)" OFF)

set(HEDGEROW_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                             -fno-omit-frame-pointer)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Part of "undefined" in clang, not in GCC: a double too large for its integer.
  list(APPEND HEDGEROW_SANITIZER_FLAGS -fsanitize=float-cast-overflow)
endif()

if(HEDGEROW_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "HEDGEROW_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(${HEDGEROW_SANITIZER_FLAGS} -fsanitize=fuzzer-no-link)
  add_link_options(${HEDGEROW_SANITIZER_FLAGS})
elseif(HEDGEROW_SANITIZE)
  add_compile_options(${HEDGEROW_SANITIZER_FLAGS})
  add_link_options(${HEDGEROW_SANITIZER_FLAGS})
endif()
