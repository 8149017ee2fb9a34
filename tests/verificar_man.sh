#!/bin/sh
# A man page tem de sair do groff sem nenhum aviso, no formato padrao e no do
# terminal (o que o man usa), e trazer no cabecalho a versao do projeto.
# Uso: verificar_man.sh PAGINA VERSAO. Sem groff, sai com 77 (teste pulado).
set -u
pagina=$1
versao=$2

if ! command -v groff >/dev/null 2>&1; then
    echo "groff nao encontrado: a man page nao foi verificada"
    exit 77
fi

falhou=0
for dispositivo in ps utf8; do
    avisos=$(LC_ALL=C groff -man -ww -z -T"$dispositivo" "$pagina" 2>&1 >/dev/null)
    status=$?
    if [ "$status" -ne 0 ] || [ -n "$avisos" ]; then
        echo "groff -T$dispositivo (status $status):"
        printf '%s\n' "$avisos"
        falhou=1
    fi
done

if ! grep -q "^\.TH .* \"estatistica $versao\"" "$pagina"; then
    echo "o .TH de $pagina nao traz \"estatistica $versao\":"
    grep '^\.TH' "$pagina"
    falhou=1
fi
exit $falhou
