#!/bin/sh
# A man page tem de sair do groff sem nenhum aviso, no formato padrao e no do
# terminal (o que o man usa), e trazer no cabecalho a versao do projeto. Com
# acentos, ela declara a codificacao na primeira linha, como o man espera, e
# o groff a le pelo preconv (-k), que segue a declaracao.
# Uso: verificar_man.sh PAGINA VERSAO. Sem groff, sai com 77 (teste pulado).
set -u
pagina=$1
versao=$2

if ! command -v groff >/dev/null 2>&1; then
    echo "groff nao encontrado: a man page nao foi verificada"
    exit 77
fi

falhou=0
if LC_ALL=C grep -q '[^ -~]' "$pagina" &&
    ! head -n 1 "$pagina" | grep -Eq '^\.\\" -\*- coding: UTF-8 -\*-$'; then
    echo "$pagina tem bytes fora do ASCII e nao declara na primeira linha:"
    echo '.\" -*- coding: UTF-8 -*-'
    falhou=1
fi
if ! iconv -f UTF-8 -t UTF-8 "$pagina" >/dev/null 2>&1; then
    echo "$pagina nao e UTF-8 valido"
    falhou=1
fi
for dispositivo in ps utf8; do
    avisos=$(LC_ALL=C groff -k -man -ww -z -T"$dispositivo" "$pagina" 2>&1 >/dev/null)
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
