# Gives the target VRD7::controller: both modules, the host, and the link options that a program needs for them.
include(CMakeFindDependencyMacro)
find_dependency(Boost CONFIG COMPONENTS context)
include(${CMAKE_CURRENT_LIST_DIR}/VRD7Targets.cmake)
