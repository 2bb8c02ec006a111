# Warnings apply to our own code only.
function(vexa_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  # GCC 12 reports std::string and std::vector copies as overlapping or
  # overflowing at -O3 (GCC bugs 105329, 106199); the sanitizer run checks the real thing.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-restrict -Wno-stringop-overflow)
  endif()
endfunction()

# One GoogleTest executable per source area: tests/<layer>/<Area>/*.cpp.
# Labels let `make sanitize` pick the library and platform tests.
function(vexa_test_area dir name label)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  vexa_warnings(${name})
  target_link_libraries(${name} PRIVATE vexa_test_support vexakit vexa_platform GTest::gtest_main GTest::gmock)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS ${label} TIMEOUT 600
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# One Qt application test executable per app folder: tests/app/<Folder>/*.cpp,
# run under the offscreen platform with a temporary home (tests/app/support).
function(vexa_app_test_area dir name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  vexa_warnings(${name})
  target_link_libraries(${name} PRIVATE vexa_app_test_support vexa_app Qt6::Test GTest::gmock)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS app TIMEOUT 600
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
