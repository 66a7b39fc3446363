target_link_libraries(bench_meeting_list PRIVATE tanvo_views_meetings)
# The test suite runs it in its quick form, so that the benchmark keeps building and running.
if(TANVO_BUILD_TESTS)
  add_test(NAME bench_meeting_list COMMAND bench_meeting_list --quick)
  set_tests_properties(bench_meeting_list PROPERTIES LABELS "views" TIMEOUT 600)
endif()
