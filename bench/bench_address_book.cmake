# The address book's import of a vCard file of 100,000 cards.
target_link_libraries(bench_address_book PRIVATE tanvo_store QCoro6::Core)
# The test suite runs it in its quick form, so that the benchmark keeps building and running.
if(TANVO_BUILD_TESTS)
  add_test(NAME bench_address_book COMMAND bench_address_book --quick)
  set_tests_properties(bench_address_book PROPERTIES LABELS "store" TIMEOUT 600)
endif()
