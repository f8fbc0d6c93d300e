# zuldReelcheck64: the SCSI drive utility over the Windows pass-through back
# end. The product links the Win32 device calls; the -sim build links the
# drive models in their place.
add_library(zuld_passthrough_backend STATIC ${CMAKE_CURRENT_LIST_DIR}/SCSITargetWin32.cpp)
target_link_libraries(zuld_passthrough_backend PUBLIC zuld_drive_common)

add_library(zuld_win_device_system STATIC ${CMAKE_CURRENT_LIST_DIR}/WinDeviceAccessSystem.cpp)

add_executable(zuldReelcheck64 ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(zuldReelcheck64 PRIVATE zuld_reelcheck_commands zuld_passthrough_backend zuld_win_device_system)

add_executable(zuldReelcheck64-sim ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(zuldReelcheck64-sim PRIVATE zuld_reelcheck_commands zuld_passthrough_backend zuld_win_device_model)
