# The trace formatter dumpfmt: reads the ring files through the daemon's
# one declaration of their layout (pemox_logfile).
add_library(dumpfmt_core STATIC RingFileRemoval.cpp RingFormatter.cpp StanzaFile.cpp)
target_include_directories(dumpfmt_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(dumpfmt_core PUBLIC pemox_logfile)

add_executable(dumpfmt dumpfmt.cpp)
target_link_libraries(dumpfmt PRIVATE dumpfmt_core zuld_rootpath)

file(GLOB DUMPFMT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test/dumpfmt/*.cpp)
zuld_add_test(dumpfmt_tests SOURCES ${DUMPFMT_TEST_SOURCES} LIBS dumpfmt_core qotrd_core test_support)
target_include_directories(dumpfmt_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/test)
