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

# A primeira linha em que os textos $esperado e $obtido diferem, em
# ${resultado}: o numero dela e as duas versoes, ou o fim de um dos textos.
# Vazio se sao iguais.
function(primeira_diferenca esperado obtido resultado)
  set(linha 1)
  set(${resultado} "" PARENT_SCOPE)
  set(segue 1)
  while(segue)
    foreach(lado esperado obtido)
      string(FIND "${${lado}}" "\n" fim)
      if(fim EQUAL -1)
        set(${lado}_acabou TRUE)
        string(LENGTH "${${lado}}" resto)
        if(resto EQUAL 0)
          set(${lado}_linha "(fim do texto)")
        else()
          set(${lado}_linha "\"${${lado}}\" (sem \\n no fim)")
        endif()
        set(${lado} "")
      else()
        string(SUBSTRING "${${lado}}" 0 ${fim} trecho)
        set(${lado}_linha "\"${trecho}\"")
        set(${lado}_acabou FALSE)
        math(EXPR fim "${fim} + 1")
        string(SUBSTRING "${${lado}}" ${fim} -1 ${lado})
      endif()
    endforeach()
    if(NOT esperado_linha STREQUAL obtido_linha)
      set(${resultado} "linha ${linha}:\n  esperado: ${esperado_linha}\n  veio:     ${obtido_linha}"
          PARENT_SCOPE)
      return()
    endif()
    if(esperado_acabou)
      set(segue 0)
    endif()
    math(EXPR linha "${linha} + 1")
  endwhile()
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
file(READ "${FONTE}/man/estatistica.1" pagina_fonte)
file(READ "${pagina}" texto_pagina)
if(NOT texto_pagina STREQUAL pagina_fonte)
  primeira_diferenca("${pagina_fonte}" "${texto_pagina}" diferenca)
  falhar("a man page instalada difere de man/estatistica.1, na ${diferenca}")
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
# Cada coisa que saiu errada, com o que foi visto: o status, a saida de
# erros e a primeira linha da saida que difere da esperada.
set(problemas "")
if(NOT status EQUAL 0)
  string(APPEND problemas "\nsaiu com status ${status}, esperado 0")
endif()
if(NOT erros STREQUAL "")
  string(APPEND problemas "\nescreveu na saida de erros, que devia ficar vazia:\n${erros}")
endif()
if(NOT saida STREQUAL esperado)
  primeira_diferenca("${esperado}" "${saida}" diferenca)
  string(APPEND problemas "\na saida difere da esperada na ${diferenca}")
endif()
if(NOT problemas STREQUAL "")
  falhar("o programa instalado, sobre \"Ola mundo.\\n\":${problemas}")
endif()

# A man page descreve cada linha do relatorio pelo nome que o programa usa:
# renomear uma linha sem atualizar a pagina falha aqui.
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
