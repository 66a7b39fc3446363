# The Chat page over the real store, model service and cloud client, against a local HTTP server.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
tanvo_view_libraries(bench_chat_view_libraries)
pkg_check_modules(BENCH_CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_link_libraries(bench_chat_long_answer PRIVATE ${bench_chat_view_libraries} tanvo_store Qt6::Quick Qt6::Widgets
  PkgConfig::BENCH_CPP_HTTPLIB)
# The test suite runs it in its quick form, so that the benchmark keeps building and running.
if(TANVO_BUILD_TESTS)
  add_test(NAME bench_chat_long_answer COMMAND bench_chat_long_answer --quick)
  set_tests_properties(bench_chat_long_answer PROPERTIES LABELS "views" TIMEOUT 600)
endif()
