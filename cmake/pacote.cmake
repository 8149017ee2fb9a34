# Pacote .deb: `cpack -G DEB` no diretorio de build. No Windows, um zip.

if(WIN32)
  # estatistica-<versao>-win64.zip, com tudo dentro de uma pasta de mesmo nome.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(sufixo_windows win64)
  else()
    set(sufixo_windows win32)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}-${sufixo_windows}")
  set(CPACK_STRIP_FILES ON)
  include(CPack)
  return()
endif()

# Quem empacota poe aqui o proprio nome e endereco (veja o README).
set(ESTATISTICA_MANTENEDOR "os autores do estatistica <estatistica@example.org>"
    CACHE STRING "Campo Maintainer do pacote .deb (Nome <email>)")

# O copyright no formato legivel por maquina do Debian, com o texto da licenca
# tirado do LICENSE: um paragrafo por bloco, as linhas recuadas de um espaco e
# as linhas vazias como " .".
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" licenca)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" _ "${licenca}")
set(detentores "${CMAKE_MATCH_1}")
string(FIND "${licenca}" "Permission is hereby granted" inicio)
if(detentores STREQUAL "" OR inicio EQUAL -1)
  message(FATAL_ERROR "LICENSE sem a linha de Copyright ou sem o texto da licenca MIT")
endif()
string(SUBSTRING "${licenca}" ${inicio} -1 licenca)
string(STRIP "${licenca}" licenca)
string(REPLACE "\n\n" "\n.\n" licenca "${licenca}")
string(REPLACE "\n" "\n " licenca "${licenca}")
file(WRITE "${PROJECT_BINARY_DIR}/copyright"
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ${PROJECT_NAME}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${detentores}\n"
  "License: Expat\n"
  " ${licenca}\n")
# O README vai junto: a man page aponta para ele.
install(FILES "${PROJECT_BINARY_DIR}/copyright" pacote/changelog README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_CONTACT "${ESTATISTICA_MANTENEDOR}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ESTATISTICA_MANTENEDOR}")
# A descricao, com acentos, fica em UTF-8 em pacote/descricao: a primeira
# linha e o resumo; as outras, uma linha do control cada, abaixo de 80 colunas.
file(READ "${PROJECT_SOURCE_DIR}/pacote/descricao" descricao)
string(STRIP "${descricao}" descricao)
string(FIND "${descricao}" "\n" fim_resumo)
string(SUBSTRING "${descricao}" 0 ${fim_resumo} CPACK_PACKAGE_DESCRIPTION_SUMMARY)
math(EXPR fim_resumo "${fim_resumo} + 1")
string(SUBSTRING "${descricao}" ${fim_resumo} -1 CPACK_PACKAGE_DESCRIPTION)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends sai do que o binario de fato usa, calculado pelo dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Nome no padrao do Debian: estatistica_<versao>_<arquitetura>.deb.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# Diretorios do pacote com 755 mesmo que o umask de quem empacota seja outro.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# No pacote o binario perde a secao .comment e os documentos vao comprimidos,
# como no Debian; o `cmake --install` os deixa como estao.
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/acabamento_pacote.cmake")

include(CPack)
