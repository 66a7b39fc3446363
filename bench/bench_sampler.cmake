# The sampler benchmark needs only the engine.
target_link_libraries(bench_sampler PRIVATE tanvo_ai_runtime)
