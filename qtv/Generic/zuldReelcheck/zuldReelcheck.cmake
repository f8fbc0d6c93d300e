# zuldReelcheck over the Linux SCSI generic driver.
# The device seam's system side, for every Linux drive utility.
add_library(zuld_device_io STATIC ${CMAKE_CURRENT_LIST_DIR}/DeviceIoSystem.cpp)
target_include_directories(zuld_device_io PUBLIC ${CMAKE_CURRENT_LIST_DIR})

add_library(zuld_sg_backend STATIC ${CMAKE_CURRENT_LIST_DIR}/SCSITargetLinux.cpp)
target_link_libraries(zuld_sg_backend PUBLIC zuld_drive_common zuld_device_io)

add_executable(zuldReelcheck ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(zuldReelcheck PRIVATE zuld_reelcheck_commands zuld_sg_backend)

# The target and the back end against the tape-drive model in process.
zuld_add_test(reelcheck_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test/ModelDeviceIo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test/ScsiTargetTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test/SCSITargetLinuxTest.cpp
  LIBS zuld_reelcheck_commands zuld_sg_backend zuld_scsi_model test_support)

# The real binary against the model through the interposer, beside the
# sg3_utils tools on the same model.
find_program(SG_INQ sg_inq)
find_program(SG_LOGS sg_logs)
find_program(SG_TURS sg_turs)
zuld_add_test(reelcheck_e2e_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test/ReelcheckRig.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test/ReelcheckE2ETest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test/ReelcheckFaultsE2ETest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test/ReelcheckNodeScanE2ETest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test/Sg3UtilsCrossCheckE2ETest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test/DriveTwinCases.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test/ReelcheckTwinE2ETest.cpp
  LIBS zuld_drive_common zuld_scsi_model test_support)
target_compile_definitions(reelcheck_e2e_tests PRIVATE
  ZULD_REELCHECK_PATH="$<TARGET_FILE:zuldReelcheck>"
  ZULD_SCSI_INTERPOSER_PATH="$<TARGET_FILE:zuld_scsi_interposer>"
  DEVNS_PATH="$<TARGET_FILE:devns>"
  SG_INQ_PATH="${SG_INQ}" SG_LOGS_PATH="${SG_LOGS}" SG_TURS_PATH="${SG_TURS}")
add_dependencies(reelcheck_e2e_tests zuldReelcheck zuld_scsi_interposer devns)

# libFuzzer target of the device-data readers (clang only), their units
# compiled in so that they carry the fuzzer's coverage instrumentation.
if(ZULD_FUZZ)
  zuld_add_fuzz_target(drive_data_fuzz SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fuzz/DeviceDataFuzz.cpp
    ${CMAKE_CURRENT_LIST_DIR}/commonUtil.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OrvDeviceDriverPuxLinux.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DeviceIoSystem.cpp
    ${CMAKE_SOURCE_DIR}/capi/shared/EbcdicTables.cpp
    ${CMAKE_SOURCE_DIR}/capi/shared/Base64.cpp)
  target_include_directories(drive_data_fuzz PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/capi/shared)
  target_compile_options(drive_data_fuzz PRIVATE -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
endif()
