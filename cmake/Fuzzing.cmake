# libFuzzer targets (ZULD_FUZZ, clang only). A component instruments the
# libraries its fuzz targets reach with zuld_fuzz_instrument, so that the
# fuzzer sees into them, and adds each target with zuld_add_fuzz_target.
if(ZULD_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "ZULD_FUZZ needs clang (libFuzzer)")
endif()

# zuld_fuzz_instrument(target ...): coverage for the fuzzer, no fuzzer main.
function(zuld_fuzz_instrument)
  foreach(target ${ARGN})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
  endforeach()
endfunction()

# zuld_add_fuzz_target(name SOURCES ... [LIBS ...] [SEEDS folder]): one
# fuzz target; with SEEDS, a test runs it once over each seed there, a
# regression run that writes nothing back.
function(zuld_add_fuzz_target name)
  cmake_parse_arguments(FUZZ "" "SEEDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${FUZZ_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  if(FUZZ_LIBS)
    target_link_libraries(${name} PRIVATE ${FUZZ_LIBS})
  endif()
  if(FUZZ_SEEDS)
    file(GLOB seeds CONFIGURE_DEPENDS ${FUZZ_SEEDS}/*)
    add_test(NAME ${name}_seeds COMMAND ${name} ${seeds})
  endif()
endfunction()
