# Compilacao cruzada para Windows de 64 bits com o mingw-w64 (no Debian,
# pacote g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ESTATISTICA_MINGW_PREFIXO x86_64-w64-mingw32 CACHE STRING "Prefixo das ferramentas do mingw-w64")
set(CMAKE_CXX_COMPILER ${ESTATISTICA_MINGW_PREFIXO}-g++)
set(CMAKE_RC_COMPILER ${ESTATISTICA_MINGW_PREFIXO}-windres)

# Bibliotecas e headers so do mingw; programas, os da maquina que compila.
set(CMAKE_FIND_ROOT_PATH /usr/${ESTATISTICA_MINGW_PREFIXO})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
