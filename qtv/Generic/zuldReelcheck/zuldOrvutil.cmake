# zuldOrvutil over the maker's tape device driver (Linux).
add_library(zuld_orv_driver STATIC
  ${CMAKE_CURRENT_LIST_DIR}/OrvDeviceDriverPuxLinux.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zuldOrvutil.cpp
)
target_link_libraries(zuld_orv_driver PUBLIC zuld_reelcheck_commands zuld_device_io)

add_executable(zuldOrvutil ${CMAKE_CURRENT_LIST_DIR}/orvutil_main.cpp)
target_link_libraries(zuldOrvutil PRIVATE zuld_orv_driver)

zuld_add_test(orvutil_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test/ModelDeviceIo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test/OrvDeviceDriverTest.cpp
  LIBS zuld_orv_driver zuld_scsi_model test_support)

zuld_add_test(orvutil_e2e_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test/ReelcheckRig.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test/OrvutilE2ETest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test/DriveTwinCases.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test/OrvutilTwinE2ETest.cpp
  LIBS zuld_drive_common zuld_scsi_model test_support)
target_compile_definitions(orvutil_e2e_tests PRIVATE
  ZULD_ORVUTIL_PATH="$<TARGET_FILE:zuldOrvutil>"
  ZULD_REELCHECK_PATH="$<TARGET_FILE:zuldReelcheck>"
  ZULD_SCSI_INTERPOSER_PATH="$<TARGET_FILE:zuld_scsi_interposer>")
add_dependencies(orvutil_e2e_tests zuldOrvutil zuldReelcheck zuld_scsi_interposer)

# The driver's records must stay usable from C.
add_library(orv_records_c OBJECT ${CMAKE_CURRENT_LIST_DIR}/test/OrvDriverRecordsCompileAsC.c)
target_include_directories(orv_records_c PRIVATE ${CMAKE_CURRENT_LIST_DIR})
