# SCSI command builders, the target's common part, the output helpers and
# the SCSI drive utility's commands: standard C++ only, so the Windows
# build compiles the same units over its own back end.
add_library(zuld_drive_common STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SCSICommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommonCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SCSITargetCommon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/commonUtil.cpp
)
target_include_directories(zuld_drive_common PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zuld_drive_common PUBLIC zuld_shared)

add_library(zuld_reelcheck_commands STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ReelcheckCommandLine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zuldReelcheck.cpp
)
target_link_libraries(zuld_reelcheck_commands PUBLIC zuld_drive_common)

zuld_add_test(drive_common_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test/ScsiCommandTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test/CommonCommandsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test/CommonUtilTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test/LogPageTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test/ReelcheckCommandLineTest.cpp
  LIBS zuld_reelcheck_commands)
