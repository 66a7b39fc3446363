# The workspace and its sheets in the real QML views, over the test suite's helpers.
if(NOT TARGET tanvo_test_support)
  message(FATAL_ERROR "bench_project_sheets uses the test suite's helpers: configure with TANVO_BUILD_TESTS=ON")
endif()
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
tanvo_view_libraries(bench_project_sheets_view_libraries)
target_link_libraries(bench_project_sheets PRIVATE ${bench_project_sheets_view_libraries} tanvo_store tanvo_test_support
  Qt6::Widgets Qt6::Test QCoro6::Core)
target_include_directories(bench_project_sheets PRIVATE "${PROJECT_SOURCE_DIR}/tests" "${PROJECT_SOURCE_DIR}/tests/views")
# The test suite runs it in its quick form, so that the benchmark keeps building and running.
if(TANVO_BUILD_TESTS)
  add_test(NAME bench_project_sheets COMMAND bench_project_sheets --quick)
  set_tests_properties(bench_project_sheets PROPERTIES LABELS "views" TIMEOUT 600)
endif()
