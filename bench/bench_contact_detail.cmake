# A contact's page over a store of thousands of the contact's meetings.
target_link_libraries(bench_contact_detail PRIVATE tanvo_views_people tanvo_store QCoro6::Core)
# The test suite runs it in its quick form, so that the benchmark keeps building and running.
if(TANVO_BUILD_TESTS)
  add_test(NAME bench_contact_detail COMMAND bench_contact_detail --quick)
  set_tests_properties(bench_contact_detail PROPERTIES LABELS "views" TIMEOUT 600)
endif()
