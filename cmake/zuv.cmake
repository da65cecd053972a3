# zuv_module(<name> [DEPS <targets>...] [SOURCES <files>...] [PUBLIC_LIBS <libs>...])
#
# Declares modules/<name>/ as one static library. Without SOURCES every .cpp
# beside the CMakeLists.txt (not in tests/) is compiled. Headers are included
# as "<name>/<file>.hpp" through modules/ on the include path.
function(zuv_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES;PUBLIC_LIBS" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT sources)
    # A module folder that has no sources yet is being started: skip it
    # rather than fail the whole configure.
    message(STATUS "zuv: ${name} has no sources yet; skipped")
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/modules)
  # Libraries that live outside modules/ (hook/sdk, circuit/<name>/runtime)
  # are still included as "<name>/<file>.hpp": a link in the build tree
  # gives their folder that name.
  if(NOT CMAKE_CURRENT_SOURCE_DIR STREQUAL "${CMAKE_SOURCE_DIR}/modules/${name}")
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/include)
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/include/${name} SYMBOLIC)
    target_include_directories(${name} PUBLIC ${CMAKE_BINARY_DIR}/include)
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_PUBLIC_LIBS})
endfunction()

# zuv_module_tests(<name> [DEPS <targets>...] [ENVIRONMENT <k=v>...] [SOURCES <files>...])
#
# Builds modules/<name>/tests/*_test.cpp (or the SOURCES given, for a folder
# holding two libraries) into one GoogleTest program and registers its cases
# with CTest.
function(zuv_module_tests name)
  if(NOT ZUV_BUILD_TESTS OR NOT TARGET ${name})
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS;ENVIRONMENT;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  endif()
  if(NOT sources)
    return()
  endif()
  set(target ${name}_tests)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${name} ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_compile_definitions(${target} PRIVATE
    ZUV_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  set(props)
  if(ARG_ENVIRONMENT)
    set(props PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  # NO_PRETTY_VALUES: a parameter without a printer would otherwise be
  # spelt into the test's name as its bytes, hundreds of characters that
  # change with every run.
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       ${props})
endfunction()

# zuv_module_gpu_tests(<name>)
#
# Builds modules/<name>/tests/gpu/*.cpp into the program <name>_gpu_tests,
# run on the machine's Vulkan device under the validation layer. The
# software driver leaks from a module the loader unloads, so leak detection
# is off for these programs only (cmake/gpu_test_leak_options.cpp; an
# ENVIRONMENT list would be split by test discovery); the rest of ASan stays.
function(zuv_module_gpu_tests name)
  if(NOT ZUV_BUILD_TESTS OR NOT TARGET ${name})
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/gpu/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target ${name}_gpu_tests)
  add_executable(${target} ${sources} ${CMAKE_SOURCE_DIR}/cmake/gpu_test_leak_options.cpp)
  target_link_libraries(${target} PRIVATE ${name} GTest::gtest GTest::gmock GTest::gtest_main)
  # gpu_fixture.hpp: the headless context fixture of the device layer.
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
                             ${CMAKE_SOURCE_DIR}/modules/zuv_graphics/tests)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES ENVIRONMENT "ZUV_VALIDATION=1")
endfunction()

# zuv_embed_file(<source variable> INPUT <file> NAME <identifier> NAMESPACE <a::b>)
#
# Generates a source defining <NAMESPACE>::<NAME> (the file's bytes) and
# <NAME>_size (cmake/embed_file.cmake) and stores its path in the variable,
# for a target's SOURCES.
function(zuv_embed_file out)
  cmake_parse_arguments(ARG "" "INPUT;NAME;NAMESPACE" "" ${ARGN})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}.cpp)
  add_custom_command(
    OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${ARG_INPUT} -DOUTPUT=${source} -DNAME=${ARG_NAME}
            -DNAMESPACE=${ARG_NAMESPACE} -P ${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake
    DEPENDS ${ARG_INPUT} ${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake
    COMMENT "Embedding ${ARG_INPUT}"
    VERBATIM)
  set(${out} ${source} PARENT_SCOPE)
endfunction()
