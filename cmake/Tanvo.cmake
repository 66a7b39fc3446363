# Project-wide helpers. Every folder of src/ is one static library; its sources are the
# .cpp/.h files of that folder (not of sub-folders, which are libraries of their own).

set(TANVO_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# tanvo_library(<target> [QT] LINK <libs...>)
# Builds a static library from the .cpp/.h files of the calling folder.
function(tanvo_library target)
  cmake_parse_arguments(ARG "" "" "LINK;SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(${target} STATIC ${sources} ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_compile_options(${target} PRIVATE ${TANVO_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_LINK})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# Sanitized programs run several times slower: a test gets that much longer before it counts
# as hung. tanvo_test_timeout(<seconds> <variable>) gives a test's time limit in this build.
if(TANVO_SANITIZE)
  set(TANVO_TIMEOUT_FACTOR 4)
else()
  set(TANVO_TIMEOUT_FACTOR 1)
endif()
function(tanvo_test_timeout seconds variable)
  math(EXPR stretched "${seconds} * ${TANVO_TIMEOUT_FACTOR}")
  set(${variable} ${stretched} PARENT_SCOPE)
endfunction()

option(TANVO_TEST_DEBUG_INFO "Keep the debug information in test programs (for gdb)" OFF)

# tanvo_tests(LABEL <label> LINK <libs...> [GUI] [PLAIN])
# Every *Test.cpp below the calling folder becomes one test executable and one CTest test
# carrying <label>. GUI tests get a QGuiApplication (offscreen), others a QCoreApplication;
# PLAIN tests use GoogleTest's own main (no Qt at all, for the engine and the speech layer).
function(tanvo_tests)
  cmake_parse_arguments(ARG "GUI;PLAIN" "LABEL;TIMEOUT" "LINK;ENVIRONMENT" ${ARGN})
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  tanvo_test_timeout(${ARG_TIMEOUT} ARG_TIMEOUT)
  foreach(source ${tests})
    get_filename_component(name ${source} NAME_WE)
    set(target "${ARG_LABEL}_${name}")
    string(REPLACE "/" "_" target "${target}")
    add_executable(${target} ${source})
    target_compile_options(${target} PRIVATE ${TANVO_WARNINGS})
    # With the libraries' debug information a view test program is about half a gigabyte, and
    # the suite's 170 programs would fill the disk; failures name their file and line without it.
    if(NOT TANVO_TEST_DEBUG_INFO)
      target_link_options(${target} PRIVATE "LINKER:--strip-debug")
    endif()
    if(ARG_PLAIN)
      target_link_libraries(${target} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock GTest::gtest_main)
    elseif(ARG_GUI)
      target_link_libraries(${target} PRIVATE ${ARG_LINK} tanvo_test_support tanvo_test_main_gui)
    else()
      target_link_libraries(${target} PRIVATE ${ARG_LINK} tanvo_test_support tanvo_test_main_core)
    endif()
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES
      LABELS "${ARG_LABEL}"
      TIMEOUT ${ARG_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TANVO_SOURCE_DIR=${PROJECT_SOURCE_DIR};TANVO_BINARY_DIR=${PROJECT_BINARY_DIR};${ARG_ENVIRONMENT}")
  endforeach()
endfunction()

# tanvo_view_module(<Feature> LINK <libs...>)
# The library of one views folder: its .cpp/.h files and QML files in QML module
# Tanvo.Views.<Feature> (importing Tanvo.Views), as target tanvo_views_<feature>. The module is
# recorded in the global property TANVO_VIEW_MODULES, from which the application and the view
# tests link every view module and import its plugin.
function(tanvo_view_module feature)
  cmake_parse_arguments(ARG "" "" "LINK;IMPORTS" ${ARGN})
  string(TOLOWER "${feature}" lower)
  set(target "tanvo_views_${lower}")
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  file(GLOB qml_files CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*.qml")
  qt_add_library(${target} STATIC)
  qt_add_qml_module(${target}
    URI Tanvo.Views.${feature}
    VERSION 1.0
    RESOURCE_PREFIX /qt/qml
    SOURCES ${sources}
    QML_FILES ${qml_files}
    IMPORTS Tanvo.Views ${ARG_IMPORTS})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_compile_options(${target} PRIVATE ${TANVO_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_LINK} tanvo_views_shared tanvo_views_sharedplugin
    Qt6::Gui Qt6::Qml Qt6::Quick)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  set_property(GLOBAL APPEND PROPERTY TANVO_VIEW_MODULES "${feature}")
endfunction()

# The targets of every view module (library and plugin), for linking.
function(tanvo_view_libraries out)
  get_property(features GLOBAL PROPERTY TANVO_VIEW_MODULES)
  set(libraries "")
  foreach(feature ${features})
    string(TOLOWER "${feature}" lower)
    list(APPEND libraries "tanvo_views_${lower}" "tanvo_views_${lower}plugin")
  endforeach()
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()

# Writes <file>: one Q_IMPORT_QML_PLUGIN line per view module, so a program that links them
# registers every module's types and QML files.
function(tanvo_write_view_plugin_imports file)
  get_property(features GLOBAL PROPERTY TANVO_VIEW_MODULES)
  set(content "// Generated by CMake: imports the plugin of every view module.\n#pragma once\n#include <QQmlExtensionPlugin>\n")
  foreach(feature ${features})
    string(APPEND content "Q_IMPORT_QML_PLUGIN(Tanvo_Views_${feature}Plugin)\n")
  endforeach()
  file(CONFIGURE OUTPUT "${file}" CONTENT "${content}")
endfunction()
