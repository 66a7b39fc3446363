target_link_libraries(bench_markdown_streaming PRIVATE tanvo_views_shared tanvo_views_sharedplugin Qt6::Quick)
# The test suite runs it in its quick form, so that the benchmark keeps building and running.
if(TANVO_BUILD_TESTS)
  add_test(NAME bench_markdown_streaming COMMAND bench_markdown_streaming --quick)
  set_tests_properties(bench_markdown_streaming PROPERTIES LABELS "views" TIMEOUT 600)
endif()
