# equi_add_gtest(<name> SOURCES <src>... [LIBS <lib>...] [ENVIRONMENT <VAR=value>...])
#
# One GoogleTest executable, registered with CTest test by test. Discovery
# runs right before the tests, not at build time, so building never needs an
# OpenCL driver. ENVIRONMENT is set for the tests only, not for discovery;
# in the sanitizer build EQUI_SANITIZER_TEST_ENVIRONMENT comes with it.
function(equi_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  set(properties TIMEOUT 600)
  if(T_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
  # The sanitizer run's settings (none in other builds), as a property of
  # their own: a second ENVIRONMENT entry would not survive discovery.
  if(EQUI_SANITIZER_TEST_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT_MODIFICATION "${EQUI_SANITIZER_TEST_ENVIRONMENT}")
  endif()
  equi_sanitizer_program(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES ${properties})
endfunction()
