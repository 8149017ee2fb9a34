# Parte comum dos arquivos de toolchain cruzados (cruzado_<cpu>.cmake): o g++
# cruzado do Debian para a tripla ESTATISTICA_TRIPLA e o qemu-user que roda o
# que sai dele. O qemu recebe -L com a raiz das bibliotecas da CPU alvo, entao
# nada depende de binfmt: o CMake poe o emulador na frente de cada teste.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${ESTATISTICA_TRIPLA}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${ESTATISTICA_TRIPLA})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(ESTATISTICA_QEMU_${CMAKE_SYSTEM_PROCESSOR} qemu-${CMAKE_SYSTEM_PROCESSOR})
if(NOT ESTATISTICA_QEMU_${CMAKE_SYSTEM_PROCESSOR})
  message(FATAL_ERROR "qemu-${CMAKE_SYSTEM_PROCESSOR} nao encontrado (pacote qemu-user)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${ESTATISTICA_QEMU_${CMAKE_SYSTEM_PROCESSOR}} -L /usr/${ESTATISTICA_TRIPLA})
