# The 0.6B random checkpoint is written with the tests' model-folder writer.
target_include_directories(bench_parakeet PRIVATE "${PROJECT_SOURCE_DIR}/tests/ai/runtime")
target_link_libraries(bench_parakeet PRIVATE tanvo_speech)
