# SPDX-License-Identifier: GPL-3.0-or-later
# tavrel_module(NAME [DEPS target...] [PKG pkg-config-module...])
# One static library per folder of src/: every .cpp of the folder is a source. A folder whose
# sources have not been written yet becomes an interface library so the tree always configures.
function(tavrel_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;PKG" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(target tavrel_${name})
  if(sources)
    add_library(${target} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${target} ${scope} ${PROJECT_SOURCE_DIR}/src)
  if(ARG_DEPS)
    target_link_libraries(${target} ${scope} ${ARG_DEPS})
  endif()
  foreach(pkg ${ARG_PKG})
    string(MAKE_C_IDENTIFIER ${pkg} pkg_id)
    pkg_check_modules(${pkg_id} REQUIRED IMPORTED_TARGET ${pkg})
    target_link_libraries(${target} ${scope} PkgConfig::${pkg_id})
  endforeach()
endfunction()

# tavrel_tests(MODULE [GUI] [LABEL label] [DEPS target...])
# One GoogleTest executable per folder of tests/, from every *_test.cpp in it. GUI: its main
# creates the QGuiApplication that drawing text needs, as the front ends do. LABEL: a CTest
# label on every test of the folder.
function(tavrel_tests name)
  cmake_parse_arguments(ARG "GUI" "LABEL" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  set(target ${name}_tests)
  add_executable(${target} ${sources})
  if(ARG_GUI)
    set(test_main tavrel_gui_test_main)
  else()
    set(test_main GTest::gtest_main)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} tavrel_test_support GTest::gtest ${test_main})
  # One variable only: gtest_discover_tests splits a list value into separate properties. The
  # test mains choose the offscreen platform themselves.
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "TAVREL_DATA_DIR=${PROJECT_SOURCE_DIR}/res"
               LABELS "${ARG_LABEL}"
    DISCOVERY_TIMEOUT 60)
endfunction()
