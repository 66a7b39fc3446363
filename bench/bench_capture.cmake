target_link_libraries(bench_capture PRIVATE tanvo_audio)
target_compile_definitions(bench_capture PRIVATE TANVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
