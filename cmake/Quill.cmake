# Helpers shared by the folders' CMakeLists.

# Sources of a folder, found by glob so that adding a file needs no list edit.
function(quill_glob out)
  set(result)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# A module the platform's LoadLibraryW can load: a shared object with hidden
# visibility whose symbols bind to itself, so each module keeps its own statics
# as a Windows DLL would. The output lands in ${CMAKE_BINARY_DIR}/modules.
function(quill_module name)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/modules)
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic)
  if(NOT QUILL_SANITIZE AND NOT QUILL_FUZZ)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  target_link_libraries(${name} PRIVATE quillplat)
  if(NOT QUILL_SANITIZE AND NOT QUILL_FUZZ)
    target_compile_options(${name} PRIVATE -fno-exceptions)
  endif()
endfunction()

# A resource script compiled into a C++ source holding the module's resource
# directory (see tools/rc). Extra arguments are files the script depends on.
function(quill_resources out script)
  get_filename_component(base ${script} NAME_WE)
  get_filename_component(dir ${script} DIRECTORY)
  set(gen ${QUILL_GENERATED}/${base}_rc.cpp)
  add_custom_command(OUTPUT ${gen}
    COMMAND qrc ${script} -o ${gen} -I ${dir} -I ${QUILL_GENERATED} --depfile ${gen}.d
    DEPFILE ${gen}.d
    DEPENDS qrc ${script} ${ARGN}
    COMMENT "Compiling resources ${base}.rc")
  set(${out} ${gen} PARENT_SCOPE)
endfunction()

# One GoogleTest program per test area, labelled with the area for ctest -L.
function(quill_test_area area)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  quill_glob(srcs ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${area} ${srcs})
  target_link_libraries(test_${area} PRIVATE quill_test_support ${T_LIBS} GTest::gtest_main)
  gtest_discover_tests(test_${area}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${area} ENVIRONMENT "QUILL_BUILD=${CMAKE_BINARY_DIR}")
endfunction()
