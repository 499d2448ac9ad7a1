# Interoperability with a real multicast DNS responder: python-zeroconf from Debian's
# python3-zeroconf, run by the system interpreter (a python3 earlier on PATH may lack it).
find_program(QTN_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
add_executable(net_zeroconf_interop ${CMAKE_CURRENT_SOURCE_DIR}/net/zeroconf_interop.cpp)
target_link_libraries(net_zeroconf_interop PRIVATE qtncore GTest::gtest GTest::gtest_main)
add_test(NAME net_zeroconf_interop COMMAND ${QTN_NETNS} $<TARGET_FILE:net_zeroconf_interop>)
set_tests_properties(net_zeroconf_interop PROPERTIES
  ENVIRONMENT "${QTN_TEST_ENV};QTN_PYTHON=${QTN_SYSTEM_PYTHON}" TIMEOUT 120 LABELS net)
