# The store's write-ahead log over the import of a vCard file of 400,000 cards.
target_link_libraries(bench_write_ahead_log PRIVATE tanvo_store QCoro6::Core)
# The test suite runs it in its quick form, so that the benchmark keeps building and running.
if(TANVO_BUILD_TESTS)
  add_test(NAME bench_write_ahead_log COMMAND bench_write_ahead_log --quick)
  set_tests_properties(bench_write_ahead_log PROPERTIES LABELS "store" TIMEOUT 600)
endif()
