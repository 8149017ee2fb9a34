# Roda dentro do cpack, depois da instalacao na area de montagem do pacote,
# e faz o que o debhelper faria num pacote do Debian.

# O CPACK_STRIP_FILES tira os simbolos, mas deixa a secao .comment (a versao
# do compilador), que o lintian aponta como inutil; o dh_strip a tira assim.
file(GLOB executaveis "${CPACK_TEMPORARY_DIRECTORY}/*/bin/*")
foreach(executavel IN LISTS executaveis)
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note "${executavel}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "strip falhou em ${executavel}")
  endif()
endforeach()

# Comprime as man pages, o changelog e o README como o Debian espera. O -n
# tira nome e data do cabecalho do gzip, para que o mesmo fonte de sempre o
# mesmo pacote.
file(GLOB_RECURSE arquivos
  "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/man*/*.[0-9]"
  "${CPACK_TEMPORARY_DIRECTORY}/*/share/doc/*/changelog"
  "${CPACK_TEMPORARY_DIRECTORY}/*/share/doc/*/README.md")
foreach(arquivo IN LISTS arquivos)
  execute_process(COMMAND gzip -9nf "${arquivo}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip falhou em ${arquivo}")
  endif()
endforeach()
