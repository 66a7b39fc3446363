find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
target_link_libraries(bench_main_window PRIVATE tanvo_app tanvo_appplugin Qt6::Widgets Qt6::Test QCoro6::Core)
target_include_directories(bench_main_window PRIVATE "${PROJECT_SOURCE_DIR}/tests")
# It generates its workspaces with the generator beside it.
add_dependencies(bench_main_window generate_workspace)
# The test suite runs its quick form (a small workspace, short recordings) on the test services,
# so that it keeps building and running and its figures are in every run's output.
if(TANVO_BUILD_TESTS)
  add_test(NAME bench_main_window COMMAND bench_main_window --quick)
  set_tests_properties(bench_main_window PROPERTIES LABELS "app" TIMEOUT 900)
endif()
