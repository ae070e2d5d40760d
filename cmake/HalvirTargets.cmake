# Compile settings shared by every engine library, test and benchmark target.
add_library(halvir_options INTERFACE)
target_compile_options(halvir_options INTERFACE -Wall -Wextra)
target_include_directories(halvir_options INTERFACE "${PROJECT_SOURCE_DIR}/engine")
if(HALVIR_SANITIZE)
  target_compile_options(halvir_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(halvir_options INTERFACE -fsanitize=address,undefined)
endif()

if(HALVIR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "HALVIR_FUZZ needs clang (libFuzzer)")
  endif()
  # Coverage for the fuzzer in every engine library, with the sanitizers that catch what it finds.
  target_compile_options(halvir_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(halvir_options INTERFACE -fsanitize=address,undefined)
endif()

# halvir_library(name SOURCES ... DEPS ...): one static library per subsystem folder.
function(halvir_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC halvir_options ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
endfunction()

# halvir_test(name SOURCES ... DEPS ...): one Google Test executable per subsystem, registered with CTest.
function(halvir_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE halvir_options halvir_test_options ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  # Listed when the tests run, not at link time: a test program started while the parallel build
  # still holds it open for writing fails with "Text file busy".
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "HALVIR_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
endfunction()

# halvir_bench(name SOURCES ... DEPS ...): Google Benchmark executables; built, not run by the tests.
function(halvir_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE halvir_options ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
