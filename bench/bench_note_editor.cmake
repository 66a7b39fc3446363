# The writing surface of notes (its QML view offscreen, the installed spelling dictionary).
find_package(Qt6 REQUIRED COMPONENTS Widgets)
tanvo_view_libraries(bench_note_editor_view_libraries)
target_link_libraries(bench_note_editor PRIVATE ${bench_note_editor_view_libraries} Qt6::Quick Qt6::Widgets)
# The test suite runs it in its quick form, so that the benchmark keeps building and running.
if(TANVO_BUILD_TESTS)
  add_test(NAME bench_note_editor COMMAND bench_note_editor --quick)
  set_tests_properties(bench_note_editor PROPERTIES LABELS "views" TIMEOUT 600)
endif()
