# The engine benchmark is a plain program printing its figures; it needs only the engine.
target_link_libraries(bench_engine PRIVATE tanvo_ai_runtime)
target_compile_options(bench_engine PRIVATE -O3)
