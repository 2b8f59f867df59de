# parlix_add_test(<name> [WINDOWS] SOURCES <files...> LIBS <targets...>)
# Builds a GoogleTest executable and registers every test in it with CTest. Core tests get
# a QCoreApplication and no window library; WINDOWS tests a QApplication (headless) and the
# dialog script. PARLIX_HOME is set per test by the fixtures.
function(parlix_add_test name)
  cmake_parse_arguments(ARG "WINDOWS" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_WINDOWS)
    target_link_libraries(${name} PRIVATE parlix_testmain_ui parlix_testsupport_ui)
  else()
    target_link_libraries(${name} PRIVATE parlix_testmain_core)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} parlix_testsupport GTest::gtest)
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()

# parlix_add_fuzzer(<name> SOURCES <files...> LIBS <targets...>)
function(parlix_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT PARLIX_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()
