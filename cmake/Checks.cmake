# Build-wide checking options: assertions in optimised builds, sanitizers, fuzzing.

option(ZEV_ASSERTIONS "Keep assert() active in optimised builds (drop NDEBUG)" OFF)
option(ZEV_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(ZEV_FUZZ "Build the libFuzzer targets in fuzz/ (clang only; implies ZEV_SANITIZE)" OFF)
option(ZEV_FUZZ_COVERAGE
       "Instrument all code for coverage-guided fuzzing (slower; not needed to replay a corpus)"
       OFF)

if(ZEV_ASSERTIONS)
  foreach(config RELEASE RELWITHDEBINFO MINSIZEREL)
    string(REGEX REPLACE "(^| )[-/]DNDEBUG( |$)" " " CMAKE_CXX_FLAGS_${config}
                         "${CMAKE_CXX_FLAGS_${config}}")
  endforeach()
endif()

if(ZEV_FUZZ_COVERAGE AND NOT ZEV_FUZZ)
  message(FATAL_ERROR "ZEV_FUZZ_COVERAGE is for the fuzz targets: set ZEV_FUZZ too")
endif()
if(ZEV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ZEV_FUZZ needs clang (libFuzzer); configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  set(ZEV_SANITIZE ON)
endif()

if(ZEV_SANITIZE)
  # No recovery: the first finding ends the program with a failure status.
  set(sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all
                     -fno-omit-frame-pointer)
  add_compile_options(${sanitize_flags})
  add_link_options(${sanitize_flags})
endif()

if(ZEV_FUZZ_COVERAGE)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
