# Compile settings shared by every engine library, test and benchmark target.
add_library(halvir_options INTERFACE)
target_compile_options(halvir_options INTERFACE -Wall -Wextra)
target_include_directories(halvir_options INTERFACE "${PROJECT_SOURCE_DIR}/engine")
if(HALVIR_SANITIZE)
  target_compile_options(halvir_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(halvir_options INTERFACE -fsanitize=address,undefined)
endif()

# lld links the large sanitizer test programs several times faster than the default linker.
find_program(HALVIR_LLD_PROGRAM ld.lld)
option(HALVIR_USE_LLD "Link with lld when it is installed" ON)
if(HALVIR_USE_LLD AND HALVIR_LLD_PROGRAM)
  target_link_options(halvir_options INTERFACE -fuse-ld=lld)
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

# Unity builds: each engine library, test program and benchmark compiles its sources in batches
# (one translation unit per batch), so the common headers are parsed once per batch rather than once
# per file. Names private to a file (anonymous namespaces, static functions) must then be unique
# within its folder. HALVIR_UNITY_BUILD=OFF compiles file by file.
option(HALVIR_UNITY_BUILD "Compile each target's sources in batches" ON)
set(HALVIR_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")

# Build settings every Halvir target gets, set in one place so new targets pick them up.
function(halvir_target_settings name)
  if(HALVIR_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${HALVIR_UNITY_BATCH_SIZE})
  endif()
endfunction()

# halvir_library(name SOURCES ... DEPS ...): one static library per subsystem folder.
function(halvir_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  halvir_target_settings(${name})
  target_link_libraries(${name} PUBLIC halvir_options ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
endfunction()

# halvir_test(name SOURCES ... DEPS ...): one Google Test executable per subsystem, registered with CTest.
function(halvir_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  halvir_target_settings(${name})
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
  halvir_target_settings(${name})
  target_link_libraries(${name} PRIVATE halvir_options ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
