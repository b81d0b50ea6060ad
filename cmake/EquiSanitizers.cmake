# EQUI_SANITIZE=ON builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer; undefined behaviour stops the program like an
# address error does, so a test that meets either fails.
#
# Programs that run under the sanitizers (tests, equi-host) link
# equi_sanitizer_runtime: their sanitizer defaults and a never-unloaded
# OpenCL loader (see sanitizer_runtime.cpp). The tests' environment
# (EQUI_SANITIZER_TEST_ENVIRONMENT, set as each test's
# ENVIRONMENT_MODIFICATION) names the LeakSanitizer suppressions (lsan.supp:
# what system libraries keep until exit), which the programs the tests
# start inherit.
option(EQUI_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(EQUI_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_library(equi_sanitizer_runtime INTERFACE)
  target_sources(equi_sanitizer_runtime INTERFACE ${CMAKE_CURRENT_LIST_DIR}/sanitizer_runtime.cpp)
  target_link_libraries(equi_sanitizer_runtime INTERFACE ${CMAKE_DL_LIBS})
  set(EQUI_SANITIZER_TEST_ENVIRONMENT
      "LSAN_OPTIONS=set:suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0")
else()
  set(EQUI_SANITIZER_TEST_ENVIRONMENT "")
endif()

# equi_sanitizer_program(<target>): a program run under the sanitizers.
function(equi_sanitizer_program target)
  if(EQUI_SANITIZE)
    target_link_libraries(${target} PRIVATE equi_sanitizer_runtime)
  endif()
endfunction()
