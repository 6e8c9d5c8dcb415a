# One folder, one target. Headers are included by their path from the project's root.

# quorvane_add_layer(<target>): a static library of every source below the current folder.
function(quorvane_add_layer target)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# quorvane_add_tests(<folder> <library>...): the program <folder>_tests, of every source below that folder.
# It links only the layer under test, so a layer that reaches into one above it fails to link here.
function(quorvane_add_tests folder)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
    add_executable(${folder}_tests ${sources})
    target_link_libraries(${folder}_tests PRIVATE ${ARGN} GTest::gmock)
    gtest_discover_tests(${folder}_tests TEST_PREFIX ${folder}/ DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         NO_PRETTY_VALUES)
endfunction()
