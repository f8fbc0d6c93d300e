# zuldQelutil over the maker's Windows tape driver; the -sim build serves
# the driver's requests from the drive model.
add_library(zuld_qel_driver STATIC
  ${CMAKE_CURRENT_LIST_DIR}/QelDeviceDriver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zuldQelutil.cpp)
target_link_libraries(zuld_qel_driver PUBLIC zuld_drive_common)

add_executable(zuldQelutil ${CMAKE_CURRENT_LIST_DIR}/qelutil_main.cpp)
target_link_libraries(zuldQelutil PRIVATE zuld_qel_driver zuld_win_device_system)

add_executable(zuldQelutil-sim ${CMAKE_CURRENT_LIST_DIR}/qelutil_main.cpp)
target_link_libraries(zuldQelutil-sim PRIVATE zuld_qel_driver zuld_win_device_model)
