# IBM Z: big-endian e com char sem sinal, o contrario do x86-64 nos dois.
# cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/cruzado_s390x.cmake
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(ESTATISTICA_TRIPLA s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cruzado_debian.cmake)
