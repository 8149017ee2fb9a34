# cmake --install num prefixo temporario: o programa, a man page e os
# documentos no lugar, a man page igual a do fonte, e o programa instalado
# rodando num texto conhecido.
# Uso: cmake -DBUILD=<build> -DFONTE=<fonte> -DDIR=<temporario> [-DEMULADOR=<lista>]
#        -P este_arquivo
# EMULADOR: numa compilacao cruzada, o comando que roda o programa da CPU alvo.

function(falhar)
  string(JOIN "" texto ${ARGN})
  message(FATAL_ERROR "${texto}")
endfunction()

set(prefixo "${DIR}/prefixo")
file(REMOVE_RECURSE "${DIR}")

execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${prefixo}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE saida
  ERROR_VARIABLE saida)
if(NOT status EQUAL 0)
  falhar("cmake --install falhou (${status}):\n${saida}")
endif()

set(programa "${prefixo}/bin/estatistica")
set(pagina "${prefixo}/share/man/man1/estatistica.1")
if(NOT EXISTS "${programa}" OR IS_DIRECTORY "${programa}")
  falhar("faltou ${programa}")
endif()
if(NOT EXISTS "${pagina}")
  falhar("faltou ${pagina}")
endif()
# A licenca e o README vao junto com o programa.
foreach(doc copyright changelog README.md)
  if(NOT EXISTS "${prefixo}/share/doc/estatistica/${doc}")
    falhar("faltou ${prefixo}/share/doc/estatistica/${doc}")
  endif()
endforeach()
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E compare_files "${FONTE}/man/estatistica.1" "${pagina}"
  RESULT_VARIABLE diferente)
if(NOT diferente EQUAL 0)
  falhar("a man page instalada difere de man/estatistica.1")
endif()

# Um diretorio so com o texto: o programa instalado le texto.txt dali.
set(trabalho "${DIR}/trabalho")
file(MAKE_DIRECTORY "${trabalho}")
file(WRITE "${trabalho}/texto.txt" "Ola mundo.\n")
execute_process(
  COMMAND ${EMULADOR} "${programa}"
  WORKING_DIRECTORY "${trabalho}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE saida
  ERROR_VARIABLE erros)

string(CONCAT esperado
  "10 Ola mundo.\n"
  "\n"
  "Numero de linhas = 1\n"
  "Numero de espacos = 1\n"
  "Numero de pontos = 1\n"
  "Numero de virgulas = 0\n"
  "Numero de pontos virgulas = 0\n"
  "Numero de dois pontos = 0\n"
  "Numero de exclamacoes = 0\n"
  "Numero de interrogacoes = 0\n"
  "Numero de aspas = 0\n"
  "Numero de abre parenteses = 0\n"
  "Numero de fecha parenteses = 0\n"
  "Numero de caracteres = 5\n"
  "Numero de palavras = 3\n"
  "Tamanho medio palavras = 3.000000\n"
  "Maior palavra = mundo\n"
  "\n")
if(NOT status EQUAL 0 OR NOT erros STREQUAL "" OR NOT saida STREQUAL esperado)
  falhar("o programa instalado deu status ${status}\nstderr:\n${erros}\n"
         "stdout:\n${saida}\nesperado:\n${esperado}")
endif()

# A man page descreve cada linha do relatorio pelo nome que o programa usa:
# renomear uma linha sem atualizar a pagina falha aqui.
file(READ "${pagina}" texto_pagina)
string(REGEX MATCHALL "\n[A-Za-z ]+ = " rotulos "${saida}")
foreach(rotulo IN LISTS rotulos)
  string(STRIP "${rotulo}" rotulo)
  string(REGEX REPLACE " =$" "" rotulo "${rotulo}")
  string(FIND "${texto_pagina}" ".B ${rotulo}\n" posicao)
  if(posicao EQUAL -1)
    falhar("a man page nao descreve a linha \"${rotulo}\" do relatorio")
  endif()
endforeach()

file(REMOVE_RECURSE "${DIR}")
