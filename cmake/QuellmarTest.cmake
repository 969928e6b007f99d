# quellmar_add_qtest(<name> SOURCES <files...> [LIBS <targets...>])
# One QtTest program, run by CTest offscreen with a private runtime,
# configuration, state and data folder, so no test ever sees a display or a real profile.
function(quellmar_add_qtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  file(MAKE_DIRECTORY ${home}/config ${home}/state ${home}/runtime ${home}/work)
  file(CHMOD ${home}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/cmake/run-test.sh $<TARGET_FILE:${name}>
           WORKING_DIRECTORY ${home}/work)
  set_tests_properties(${name} PROPERTIES
    TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${home}/config;XDG_STATE_HOME=${home}/state;XDG_DATA_HOME=${home}/data;XDG_RUNTIME_DIR=${home}/runtime;HOME=${home}")
endfunction()

# quellmar_add_test_folder([LIBS <targets...>])
# Every tst_*.cpp in the calling folder becomes one QtTest program that links
# the application library, the unit simulator and the shared test support.
function(quellmar_add_test_folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(test ${tests})
    get_filename_component(name ${test} NAME_WE)
    set(support)
    if(TARGET quellmar_testsupport)
      set(support quellmar_testsupport)
    endif()
    quellmar_add_qtest(${name} SOURCES ${test} LIBS quellmar_lib ${support} ${ARG_LIBS})
  endforeach()
endfunction()
