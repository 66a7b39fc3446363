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
  foreach(source ${tests})
    get_filename_component(name ${source} NAME_WE)
    set(target "${ARG_LABEL}_${name}")
    string(REPLACE "/" "_" target "${target}")
    add_executable(${target} ${source})
    target_compile_options(${target} PRIVATE ${TANVO_WARNINGS})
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
