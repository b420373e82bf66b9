# kv_add_test(<area> SOURCES ... LIBS ...): one GoogleTest executable per area, one process per test.
function(kv_add_test area)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  set(name test_${area})
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/SanitizerOptions.cpp)
  target_link_libraries(${name} PRIVATE kv_test_support ${T_LIBS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${area})
endfunction()
