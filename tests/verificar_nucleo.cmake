# Confere o objeto de um nucleo: nenhum registrador que ele nao pode usar
# (PROIBIDO, uma expressao regular sobre o disassembly; vazia, nada a
# conferir) e, no objeto compilado sem otimizacao, onde nada e expandido no
# lugar, nenhuma funcao visivel alem de varrer_<NOME> e
# contar_marcados_<NOME>. Uma funcao inline ou de template compilada com as
# instrucoes de um nucleo e usada pelo resto do programa pararia uma CPU que
# nao as tem.
foreach(v OBJDUMP NM NOME OBJETO OBJETO_O0)
  if(NOT ${v})
    message(FATAL_ERROR "verificar_nucleo: falta -D${v}=")
  endif()
endforeach()

if(PROIBIDO)
  execute_process(COMMAND ${OBJDUMP} -d ${OBJETO} OUTPUT_VARIABLE codigo RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -d ${OBJETO} falhou")
  endif()
  string(REGEX MATCHALL "[^\n]*(${PROIBIDO})[^\n]*" achados "${codigo}")
  list(LENGTH achados n)
  if(n GREATER 0)
    list(SUBLIST achados 0 5 exemplos)
    list(JOIN exemplos "\n" exemplos)
    message(FATAL_ERROR "o nucleo ${NOME} usa ${n} instrucao(oes) que nao pode (${PROIBIDO}):\n${exemplos}")
  endif()
endif()

execute_process(COMMAND ${NM} --defined-only --extern-only ${OBJETO_O0}
                OUTPUT_VARIABLE simbolos RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} ${OBJETO_O0} falhou")
endif()
# So as funcoes (T, W, i) contam: as tabelas constantes sao so bytes.
string(REGEX MATCHALL "[^\n]+ [TWi] [^\n]+" funcoes "${simbolos}")
list(LENGTH funcoes total)
list(FILTER funcoes EXCLUDE REGEX " (_Z[0-9]+)?(varrer|contar_marcados)_${NOME}[A-Z]")
if(funcoes OR NOT total EQUAL 2)
  message(FATAL_ERROR "o nucleo ${NOME} devia mostrar so varrer_${NOME} e contar_marcados_${NOME}:\n${simbolos}")
endif()
message(STATUS "nucleo ${NOME}: so varrer_${NOME} e contar_marcados_${NOME}, nada de ${PROIBIDO}")
