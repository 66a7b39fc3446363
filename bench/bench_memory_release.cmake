# Handing freed memory back needs only the platform layer.
target_link_libraries(bench_memory_release PRIVATE tanvo_platform)
