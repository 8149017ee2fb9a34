# O LEIAME.txt do zip do Windows: pacote/LEIAME.txt, guardado em UTF-8 com LF,
# sai no build com CR LF e com a marca de ordem de bytes do UTF-8 na frente,
# para que o Bloco de Notas e o Get-Content do PowerShell 5.1 o leiam como
# UTF-8. O repositorio nunca guarda um byte CR.
set(leiame_fonte "${PROJECT_SOURCE_DIR}/pacote/LEIAME.txt")
set(leiame "${PROJECT_BINARY_DIR}/LEIAME.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${leiame_fonte}")
file(READ "${leiame_fonte}" conteudo)
string(REPLACE "\r\n" "\n" conteudo "${conteudo}")
string(REPLACE "\n" "\r\n" conteudo "${conteudo}")
string(ASCII 239 187 191 bom)
file(WRITE "${leiame}" "${bom}${conteudo}")
install(FILES "${leiame}" LICENSE DESTINATION .)
