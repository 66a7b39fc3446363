target_link_libraries(bench_action_items PRIVATE tanvo_views_actionitems)
# The test suite runs it in its quick form, so that the benchmark keeps building and running.
if(TANVO_BUILD_TESTS)
  add_test(NAME bench_action_items COMMAND bench_action_items --quick)
  set_tests_properties(bench_action_items PROPERTIES LABELS "views" TIMEOUT 600)
endif()
