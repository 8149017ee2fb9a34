# Roda dentro do cpack, depois da instalacao na area de montagem do pacote:
# comprime as man pages como o Debian espera. O -n tira nome e data do
# cabecalho do gzip, para que o mesmo fonte de sempre o mesmo pacote.
file(GLOB_RECURSE paginas "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/man*/*.[0-9]")
foreach(pagina IN LISTS paginas)
  execute_process(COMMAND gzip -9nf "${pagina}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip falhou em ${pagina}")
  endif()
endforeach()
