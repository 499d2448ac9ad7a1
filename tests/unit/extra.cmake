# Unit tests that start the simulator on loopback.
add_dependencies(unit_test_remote_sim chronex-sim)
