# The Windows drive utilities under Wine: the back ends' own rules, the
# products' failures on what the system has, and the -sim builds on the
# drive model with the cases the Linux utilities run too.
zuld_add_test(windrive_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test/DriveTwinCases.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test/WinDriveRig.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test/PassThroughBackEndTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test/QelDeviceDriverTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test/WindowsTwinTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test/WindowsUtilitiesTest.cpp
  LIBS zuld_passthrough_backend zuld_qel_driver zuld_win_device_system zuld_scsi_model zuld_win32
    zuld_wintest_support)
add_dependencies(windrive_tests zuldReelcheck64 zuldReelcheck64-sim zuldQelutil zuldQelutil-sim)
# The device map is the session's registry: a Wine session of its own
# keeps other tests' runs out of it.
set_target_properties(windrive_tests PROPERTIES CROSSCOMPILING_EMULATOR
  "${CMAKE_SOURCE_DIR}/cmake/wine-run-alone;${CMAKE_BINARY_DIR}/wineprefix-windrive")
set_tests_properties(windrive_tests PROPERTIES TIMEOUT 300)
