# The Windows drive lister and its test against a device map of its own.
if(WIN32)
  add_executable(tapescan tapescan.cpp DeviceMapWalker.cpp TapeUnitValues.cpp)
  target_link_libraries(tapescan PRIVATE zuld_win32)

  zuld_add_test(tapescan_tests
    SOURCES test/TapescanTest.cpp test/TapeUnitValuesTest.cpp TapeUnitValues.cpp
    LIBS zuld_win32 zuld_wintest_support)
  target_include_directories(tapescan_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  add_dependencies(tapescan_tests tapescan)
  # The device map is the session's registry: a Wine session of its own
  # keeps other tests' runs out of it.
  set_target_properties(tapescan_tests PROPERTIES CROSSCOMPILING_EMULATOR
    "${CMAKE_SOURCE_DIR}/cmake/wine-run-alone;${CMAKE_BINARY_DIR}/wineprefix-tapescan")
  set_tests_properties(tapescan_tests PROPERTIES TIMEOUT 300)
endif()
