# Helpers shared by every folder's CMakeLists.txt.

set(QB_WARNINGS -Wall -Wextra)
# The fuzz build instruments every library, so the fuzzers get coverage feedback from (and
# sanitizer checks in) the code they exercise, not only from their own entry points.
# Undefined behaviour stops the run (-fno-sanitize-recover) so that it counts as a finding.
if(QUILLBOX_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(QUILLBOX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# quillbox_library(NAME [SOURCES ...] [DEPS ...])
# A static library over the listed sources (or every .cpp beside the calling CMakeLists.txt),
# with the repository root on its include path so headers are included as "platform/x/y.h".
function(quillbox_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  endif()
  if(NOT A_SOURCES)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// This library has no sources yet.\n")
    set(A_SOURCES ${stub})
  endif()
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${QB_WARNINGS})
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
endfunction()

# quillbox_test(NAME [SOURCES ...] DEPS ...)
# One GoogleTest executable (every .cpp beside the calling CMakeLists.txt by default),
# registered with CTest. Tests run with the headless backend and a private home.
function(quillbox_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${QB_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} qb_testsupport GTest::gtest GTest::gmock)
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  # GTK would otherwise start the accessibility bus and the settings service through a session
  # bus; those outlive the test, are shared by the next ones on the same display and write into
  # a private home after it is removed (or into the user's own settings).
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT}
    ENVIRONMENT "QUILLBOX_BACKEND=headless;QUILLBOX_SHARE_DIR=${PROJECT_BINARY_DIR}/share/quillbox;QUILLBOX_SCREENSHOT_DIR=${PROJECT_BINARY_DIR}/screenshots;TZ=UTC;NO_AT_BRIDGE=1;GSETTINGS_BACKEND=memory")
  if(A_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}")
    # Tests on the real X server share one screen: run them one at a time.
    if("xvfb" IN_LIST A_LABELS)
      set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
    endif()
  else()
    set_tests_properties(${name} PROPERTIES LABELS unit)
  endif()
endfunction()

# quillbox_fuzzer(NAME SOURCES ... DEPS ...)
# A libFuzzer target, built only with QUILLBOX_FUZZ (clang). `make fuzz` runs each briefly over
# its corpus in tests/fuzz/NAME/. In every other build the same entry point is linked into
# replay_NAME, a unit test that runs each file of that corpus through it once.
function(quillbox_fuzzer name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT QUILLBOX_FUZZ)
    add_executable(replay_${name} ${A_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/fuzz/fuzz_replay_main.cpp)
    target_include_directories(replay_${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(replay_${name} PRIVATE ${QB_WARNINGS})
    target_link_libraries(replay_${name} PRIVATE ${A_DEPS} PkgConfig::GLIB)
    add_test(NAME replay_${name} COMMAND replay_${name} ${PROJECT_SOURCE_DIR}/tests/fuzz/${name})
    set_tests_properties(replay_${name} PROPERTIES LABELS unit TIMEOUT 300
      ENVIRONMENT "QUILLBOX_BACKEND=headless;QUILLBOX_SHARE_DIR=${PROJECT_BINARY_DIR}/share/quillbox;TZ=UTC;G_DEBUG=fatal-criticals")
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  set_property(GLOBAL APPEND PROPERTY QB_FUZZERS ${name})
endfunction()

# quillbox_benchmark(NAME SOURCES ... DEPS ...)
# A Google Benchmark program; registered with CTest under the label "bench" so its figures
# appear in the test log (it asserts nothing about time).
function(quillbox_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT QUILLBOX_BENCHMARKS)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
  add_test(NAME ${name} COMMAND ${name} --benchmark_min_time=0.05)
  set_tests_properties(${name} PROPERTIES LABELS bench TIMEOUT 600
    ENVIRONMENT "QUILLBOX_BACKEND=headless;QUILLBOX_SHARE_DIR=${PROJECT_BINARY_DIR}/share/quillbox;TZ=UTC")
endfunction()
