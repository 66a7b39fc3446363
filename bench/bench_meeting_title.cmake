# The Meetings section's QML views over a real store, the notification and calendar services.
find_package(Qt6 REQUIRED COMPONENTS Widgets DBus)
tanvo_view_libraries(bench_meeting_title_view_libraries)
target_link_libraries(bench_meeting_title PRIVATE ${bench_meeting_title_view_libraries} tanvo_store tanvo_integrations
  Qt6::Quick Qt6::Widgets Qt6::DBus)
# The test suite runs it in its quick form, so that the benchmark keeps building and running.
if(TANVO_BUILD_TESTS)
  add_test(NAME bench_meeting_title COMMAND bench_meeting_title --quick)
  set_tests_properties(bench_meeting_title PROPERTIES LABELS "views" TIMEOUT 600)
endif()
