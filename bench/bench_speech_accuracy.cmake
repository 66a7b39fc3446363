# Meetings synthesized at run time from held-out voices (the tests' helpers), transcribed and
# diarized offline by the speech service.
target_sources(bench_speech_accuracy PRIVATE "${PROJECT_SOURCE_DIR}/tests/audio/speech/SynthesizedSpeech.cpp"
               "${PROJECT_SOURCE_DIR}/tests/audio/offline/OfflineMeeting.cpp")
target_include_directories(bench_speech_accuracy PRIVATE "${PROJECT_SOURCE_DIR}/tests")
target_link_libraries(bench_speech_accuracy PRIVATE tanvo_audio)
