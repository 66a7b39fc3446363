target_link_libraries(bench_calendar_sync PRIVATE tanvo_integrations Qt6::DBus QCoro6::Core)
