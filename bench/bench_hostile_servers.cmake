# The update check and the hub client against hostile servers on 127.0.0.1.
pkg_check_modules(BENCH_HOSTILE_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_link_libraries(bench_hostile_servers PRIVATE tanvo_integrations tanvo_ai PkgConfig::BENCH_HOSTILE_HTTPLIB)
# The test suite runs it in its quick form, so that the benchmark keeps building and running.
if(TANVO_BUILD_TESTS)
  add_test(NAME bench_hostile_servers COMMAND bench_hostile_servers --quick)
  set_tests_properties(bench_hostile_servers PROPERTIES LABELS "integrations" TIMEOUT 600)
endif()
