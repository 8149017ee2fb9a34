# Roda dentro do cpack, depois da instalacao na area de montagem do pacote:
# comprime as man pages e o changelog como o Debian espera. O -n tira nome e
# data do cabecalho do gzip, para que o mesmo fonte de sempre o mesmo pacote.
file(GLOB_RECURSE arquivos
  "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/man*/*.[0-9]"
  "${CPACK_TEMPORARY_DIRECTORY}/*/share/doc/*/changelog")
foreach(arquivo IN LISTS arquivos)
  execute_process(COMMAND gzip -9nf "${arquivo}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip falhou em ${arquivo}")
  endif()
endforeach()
