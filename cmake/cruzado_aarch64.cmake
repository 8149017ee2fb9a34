# ARM de 64 bits: cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/cruzado_aarch64.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ESTATISTICA_TRIPLA aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cruzado_debian.cmake)
