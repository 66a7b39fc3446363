# Long lists in the real meeting detail over the test suite's scripted model engine and
# services.
if(NOT TARGET tanvo_test_support)
  message(FATAL_ERROR "bench_meeting_detail uses the test suite's helpers: configure with TANVO_BUILD_TESTS=ON")
endif()
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
tanvo_view_libraries(bench_meeting_detail_view_libraries)
target_link_libraries(bench_meeting_detail PRIVATE ${bench_meeting_detail_view_libraries} tanvo_store tanvo_test_offline_support
  tanvo_test_support Qt6::Widgets Qt6::Test QCoro6::Core)
target_include_directories(bench_meeting_detail PRIVATE "${PROJECT_SOURCE_DIR}/tests" "${PROJECT_SOURCE_DIR}/tests/views"
  "${PROJECT_SOURCE_DIR}/tests/analysis" "${PROJECT_SOURCE_DIR}/tests/audio/capture" "${PROJECT_SOURCE_DIR}/tests/audio/offline")
# The test suite runs it in its quick form, so that the benchmark keeps building and running.
if(TANVO_BUILD_TESTS)
  add_test(NAME bench_meeting_detail COMMAND bench_meeting_detail --quick)
  set_tests_properties(bench_meeting_detail PROPERTIES LABELS "views" TIMEOUT 600)
endif()
