target_link_libraries(bench_calendar_sync PRIVATE tanvo_integrations Qt6::DBus QCoro6::Core)
# The test suite runs its 2,000-event forms too, so that the benchmark keeps building and
# running and its figures are in every run's output.
if(TANVO_BUILD_TESTS)
  add_test(NAME bench_calendar_sync COMMAND bench_calendar_sync --benchmark_filter=2000)
  set_tests_properties(bench_calendar_sync PROPERTIES LABELS "integrations" TIMEOUT 600)
endif()
