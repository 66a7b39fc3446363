# The meeting of 100,000 action items opens in the real meeting detail over the test suite's
# scripted model engine and services.
if(NOT TARGET tanvo_test_support)
  message(FATAL_ERROR "bench_action_items uses the test suite's helpers: configure with TANVO_BUILD_TESTS=ON")
endif()
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
tanvo_view_libraries(bench_action_items_view_libraries)
target_link_libraries(bench_action_items PRIVATE ${bench_action_items_view_libraries} tanvo_store tanvo_test_offline_support
  tanvo_test_support Qt6::Widgets Qt6::Test QCoro6::Core)
target_include_directories(bench_action_items PRIVATE "${PROJECT_SOURCE_DIR}/tests" "${PROJECT_SOURCE_DIR}/tests/views"
  "${PROJECT_SOURCE_DIR}/tests/analysis" "${PROJECT_SOURCE_DIR}/tests/audio/capture" "${PROJECT_SOURCE_DIR}/tests/audio/offline")
# The test suite runs it in its quick form, so that the benchmark keeps building and running.
if(TANVO_BUILD_TESTS)
  add_test(NAME bench_action_items COMMAND bench_action_items --quick)
  set_tests_properties(bench_action_items PROPERTIES LABELS "views" TIMEOUT 600)
endif()
