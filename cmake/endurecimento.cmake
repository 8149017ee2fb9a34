# Protecoes do binario, as mesmas que o Debian poe nos pacotes
# (dpkg-buildflags com hardening=+all): _FORTIFY_SOURCE=2, protetor de pilha
# forte, RELRO e ligacao imediata. O nivel de otimizacao fica o do tipo de
# build (-O3 no Release): as protecoes nao dependem dele.
# So nos builds otimizados, porque o _FORTIFY_SOURCE exige otimizacao, e so no
# Linux. O fuzzing fica de fora: ele ja instrumenta tudo com os sanitizadores.
option(ESTATISTICA_ENDURECER "Compila com as protecoes que o Debian usa nos pacotes" ON)
if(ESTATISTICA_ENDURECER AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT ESTATISTICA_FUZZ)
  set(otimizado "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  # O -U antes evita o aviso de redefinicao num compilador que ja o define.
  add_compile_options("$<${otimizado}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2;-fstack-protector-strong>")
  add_link_options("$<${otimizado}:-Wl,-z,relro;-Wl,-z,now>")
endif()
