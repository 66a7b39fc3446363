# A 10-minute meeting synthesized with Festival at run time (the tests' helpers), transcribed and
# diarized offline by the speech service.
target_sources(bench_offline_transcription PRIVATE "${PROJECT_SOURCE_DIR}/tests/audio/speech/SynthesizedSpeech.cpp"
               "${PROJECT_SOURCE_DIR}/tests/audio/offline/OfflineMeeting.cpp")
target_include_directories(bench_offline_transcription PRIVATE "${PROJECT_SOURCE_DIR}/tests")
target_link_libraries(bench_offline_transcription PRIVATE tanvo_audio)
