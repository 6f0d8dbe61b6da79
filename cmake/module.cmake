# vrd7_module(NAME FOLDER folder ADDRESS address) builds the real-time module NAME.so from the sources below the
# folder, exporting what the folder's exports.map lists. The archive NAME_code lets tests call its pure functions.
function(vrd7_module name)
    cmake_parse_arguments(PARSE_ARGV 1 module "" "FOLDER;ADDRESS" "")
    vrd7_sources(sources ${module_FOLDER})
    set(exports ${PROJECT_SOURCE_DIR}/${module_FOLDER}/exports.map)

    add_library(${name}_objects OBJECT ${sources})
    set_target_properties(${name}_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_options(${name}_objects PRIVATE -fno-exceptions -fno-rtti -fno-semantic-interposition)
    if(VRD7_FUZZ)
        target_compile_options(${name}_objects PRIVATE -fsanitize=fuzzer-no-link)
    endif()
    target_link_libraries(${name}_objects PRIVATE vrd7_headers)

    add_library(${name}_code STATIC $<TARGET_OBJECTS:${name}_objects>)

    add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects> ${PROJECT_SOURCE_DIR}/shared/no_exceptions.cpp)
    set_target_properties(${name} PROPERTIES PREFIX "" LINK_DEPENDS ${exports})
    target_link_options(${name} PRIVATE -static-libgcc
        LINKER:-Ttext-segment=${module_ADDRESS} LINKER:--version-script=${exports} LINKER:--as-needed)

    # A cycle passes through many small functions in many files, which only link-time optimisation can join. The
    # objects hold ordinary code as well, so that the users of the archive need not optimise it all over again.
    # Folding identical functions would make g++ 12 mix up their types and warn of array bounds.
    if(CMAKE_BUILD_TYPE STREQUAL Release AND CMAKE_CXX_COMPILER_ID STREQUAL GNU)
        target_compile_options(${name}_objects PRIVATE -flto -ffat-lto-objects -fno-ipa-icf)
        target_link_options(${name} PRIVATE -flto=auto)
        target_link_options(${name}_code INTERFACE -fno-lto)
    endif()
endfunction()
