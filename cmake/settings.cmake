# Compiler settings for everything in the tree.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror)
# Records are filled with designated initialisers that name only what matters.
add_compile_options(-Wno-missing-field-initializers)
# Single-precision results are part of the behaviour.
add_compile_options(-ffp-contract=off)
# Records are shared as bytes with user programs, drives and files.
add_compile_options(-fno-strict-aliasing)

option(VRD7_FUZZ "Build the fuzzer, which the modules' coverage guides, in place of the tests (needs clang)")
set(VRD7_SANITIZE "" CACHE STRING "The sanitizers to build with, as for -fsanitize=")
if(VRD7_SANITIZE)
    add_compile_options(-Og -g1 -fno-omit-frame-pointer -fsanitize=${VRD7_SANITIZE} -fno-sanitize-recover=all)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    add_link_options(-fsanitize=${VRD7_SANITIZE})
endif()

find_program(CCACHE ccache)
if(CCACHE)
    # Paths relative to the tree let several checkouts share one cache.
    set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CCACHE})
endif()

add_library(vrd7_headers INTERFACE)
target_include_directories(vrd7_headers INTERFACE
    "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR};${PROJECT_SOURCE_DIR}/mc_library/include>")
target_compile_features(vrd7_headers INTERFACE cxx_std_20)

# Every source file below a folder.
function(vrd7_sources result folder)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    set(${result} ${sources} PARENT_SCOPE)
endfunction()
