# tav_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [TIMEOUT <s>] [LABELS <labels...>]
#              [LAUNCHER <program and arguments that run the test program>])
# One Qt Test program per unit. Each runs headless, in Seoul time, with a home, config,
# data and runtime folder of its own so that no test touches a real user's files, and no session bus
# (so no keychain) unless its launcher starts one of its own.
function(tav_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENV;LAUNCHER" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  target_include_directories(${T_NAME} PRIVATE "${CMAKE_SOURCE_DIR}/tests/support")
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  set(home "${CMAKE_BINARY_DIR}/test-home/${T_NAME}")
  file(MAKE_DIRECTORY "${home}/config" "${home}/data" "${home}/runtime" "${home}/tmp")
  # A runtime folder as the session makes it: the user's alone.
  file(CHMOD "${home}/runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  add_test(NAME ${T_NAME} COMMAND ${T_LAUNCHER} $<TARGET_FILE:${T_NAME}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # Sanitized programs run several times slower; the limit is there to catch hangs. Every report
  # fails the test, also in the programs a test starts (they inherit the environment).
  set(sanitizer_env "")
  if(TAV_SANITIZE STREQUAL "thread")
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 8")
    set(sanitizer_env "TSAN_OPTIONS=second_deadlock_stack=1:die_after_fork=0:ignore_noninstrumented_modules=1:suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp")
  elseif(TAV_SANITIZE)
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 4")
    set(sanitizer_env "ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1"
                      "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
                      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endif()
  set(environment "QT_QPA_PLATFORM=offscreen;TZ=Asia/Seoul;LANG=C.UTF-8;LC_ALL=C.UTF-8;HOME=${home};XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;XDG_RUNTIME_DIR=${home}/runtime;TMPDIR=${home}/tmp;DBUS_SESSION_BUS_ADDRESS=unix:path=${home}/runtime/no-session-bus;TAV_PROGRAM_DIR=${TAV_PROGRAM_DIR};TAV_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  list(APPEND environment ${sanitizer_env} ${T_ENV})
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "${environment}")
endfunction()
