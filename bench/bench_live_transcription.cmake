# Speech made with Festival at run time (the tests' synthesizer helper), fed to the live transcriber.
target_sources(bench_live_transcription PRIVATE "${PROJECT_SOURCE_DIR}/tests/audio/speech/SynthesizedSpeech.cpp")
target_include_directories(bench_live_transcription PRIVATE "${PROJECT_SOURCE_DIR}/tests")
target_link_libraries(bench_live_transcription PRIVATE tanvo_audio)
