# velkor-rwt.exe under Wine: the picture's parts as a test program, and the whole tool against
# the native one on the same replays (the native build's velkor-rwt, which the test command
# builds first).
add_executable(velkor_rwt_picture_tests picture_test.cpp)
velkor_target_defaults(velkor_rwt_picture_tests)
target_link_libraries(velkor_rwt_picture_tests PRIVATE velkor_rwt_tool GTest::gtest_main)
target_link_options(velkor_rwt_picture_tests PRIVATE -static)
add_test(NAME velkor_rwt_picture COMMAND velkor_rwt_picture_tests)

set(VELKOR_NATIVE_RWT ${PROJECT_SOURCE_DIR}/build/native/bin/velkor-rwt CACHE FILEPATH
  "the native velkor-rwt that velkor-rwt.exe is compared with")
add_test(NAME velkor_rwt_windows COMMAND ${VELKOR_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/compare_windows_tool.py
  ${VELKOR_NATIVE_RWT} ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:velkor-rwt>)
set_tests_properties(velkor_rwt_windows PROPERTIES TIMEOUT 600)
add_test(NAME velkor_rwt_windows_program COMMAND ${VELKOR_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/pe/check_pe.py
  --program $<TARGET_FILE:velkor-rwt>)
