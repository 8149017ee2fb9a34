#!/bin/sh
# O EXEMPLO da man page e uma sessao de shell: cada linha "$ comando" roda
# num diretorio temporario, com o programa do build no PATH como
# estatistica, e a saida tem de ser, byte a byte, as linhas que a pagina poe
# depois do comando. O numero de linhas do relatorio que a pagina da por
# extenso ("traz as quinze linhas abaixo") tem de ser o do relatorio que o
# programa escreveu no exemplo e o da lista que vem depois da frase.
# Uso: verificar_exemplo_man.sh PAGINA [EMULADOR...] PROGRAMA
# Sem as ferramentas que o script usa, sai com 77 (teste pulado).
set -u
# Bytes, nao caracteres: os padroes abaixo casam as letras acentuadas da
# pagina (dois bytes em UTF-8) com um ponto para cada byte.
LC_ALL=C
export LC_ALL
pagina=$1
shift

for ferramenta in awk sed cmp diff mktemp; do
    if ! command -v "$ferramenta" >/dev/null 2>&1; then
        echo "$ferramenta nao encontrado: o exemplo da man page nao foi verificado"
        exit 77
    fi
done

tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT

# O programa (e o emulador, numa compilacao cruzada) como o comando
# estatistica: cada palavra entre aspas simples.
mkdir "$tmp/bin" "$tmp/trabalho"
{
    echo '#!/bin/sh'
    printf 'exec'
    for palavra in "$@"; do
        printf " '%s'" "$(printf '%s' "$palavra" | sed "s/'/'\\\\''/g")"
    done
    echo ' "$@"'
} >"$tmp/bin/estatistica"
chmod +x "$tmp/bin/estatistica"

# O bloco .EX/.EE da secao EXEMPLO, com os escapes do roff desfeitos, em
# arquivos: comando_N com o N-esimo comando e esperado_N com as linhas que o
# seguem. Um escape ou pedido que o script nao sabe ler e um erro, para que
# nada seja comparado traduzido pela metade.
if ! awk -v dir="$tmp" '
    function desfazer(s,    r, c, nome, i) {
        r = ""
        while ((i = index(s, "\\")) > 0) {
            r = r substr(s, 1, i - 1)
            c = substr(s, i + 1, 1)
            s = substr(s, i + 2)
            if (c == "e" || c == "\\") r = r "\\"
            else if (c == "-") r = r "-"
            else if (c == "&") r = r ""
            else if (c == "f" && index("BIRP", substr(s, 1, 1)) > 0) s = substr(s, 2)
            else if (c == "(") {
                nome = substr(s, 1, 2)
                s = substr(s, 3)
                if (nome == "aq") r = r "\047"
                else if (nome == "dq") r = r "\""
                else if (nome == "ga") r = r "`"
                else if (nome == "ti") r = r "~"
                else if (nome == "ha") r = r "^"
                else { erro = "escape \\(" nome " na linha " NR; return "" }
            } else { erro = "escape \\" c " na linha " NR; return "" }
        }
        return r s
    }
    /^\.SH/ { secao = ($0 ~ /^\.SH "?EXEMPLO"?$/) }
    secao && /^\.EX$/ { dentro = 1; next }
    dentro && /^\.EE$/ { dentro = 0; secao = 0; next }
    dentro && /^[.\047]/ { erro = "pedido do roff dentro do exemplo, na linha " NR; exit }
    dentro {
        linha = desfazer($0)
        if (erro != "") exit
        if (substr(linha, 1, 2) == "$ ") {
            ++n
            printf "%s\n", substr(linha, 3) > (dir "/comando_" n)
            printf "" > (dir "/esperado_" n)
        } else if (n == 0) {
            erro = "o exemplo nao comeca com um comando \"$ ...\", na linha " NR
            exit
        } else {
            printf "%s\n", linha > (dir "/esperado_" n)
        }
    }
    END {
        if (erro != "") { print "a man page, no EXEMPLO: " erro; exit 1 }
        if (n == 0) { print "a man page nao tem um bloco .EX/.EE na secao EXEMPLO"; exit 1 }
        print n > (dir "/comandos")
    }' "$pagina"; then
    exit 1
fi

falhou=0
roda_o_programa=0
n=$(cat "$tmp/comandos")
i=1
while [ "$i" -le "$n" ]; do
    comando=$(cat "$tmp/comando_$i")
    status=0
    (cd "$tmp/trabalho" && PATH="$tmp/bin:$PATH" sh -c "$comando") \
        >"$tmp/saida_$i" 2>"$tmp/erros_$i" || status=$?
    if [ "$status" -ne 0 ] || [ -s "$tmp/erros_$i" ]; then
        echo "\$ $comando: status $status, o exemplo nao mostra erro:"
        cat "$tmp/erros_$i"
        falhou=1
    fi
    if ! cmp -s "$tmp/esperado_$i" "$tmp/saida_$i"; then
        echo "\$ $comando: a saida difere da do exemplo (- a man page, + o programa):"
        diff -u "$tmp/esperado_$i" "$tmp/saida_$i" | sed '1,2d'
        falhou=1
    fi
    case "$comando" in
        estatistica | "estatistica "*) roda_o_programa=$i ;;
    esac
    i=$((i + 1))
done
if [ "$roda_o_programa" -eq 0 ]; then
    echo "o exemplo da man page nao roda o estatistica"
    exit 1
fi

# O relatorio: da primeira linha vazia da saida (o eco nunca da uma, cada
# linha dele comeca pelo numero) ate a linha vazia do fim, sem as duas.
no_relatorio=$(awk '!comecou && $0 == "" { comecou = 1; next } comecou { n++; ultima = $0 }
                    END { if (comecou && n > 0 && ultima == "") print n - 1 }' \
    "$tmp/saida_$roda_o_programa")

# O numero por extenso da frase sobre o relatorio e os itens da lista que a
# segue, ate a proxima secao.
extenso=$(sed -n '/^\.SS O relat..rio$/,/^\.S[SH]/s/.*traz as \([^ ]*\) linhas abaixo.*/\1/p' "$pagina")
na_lista=$(awk '/^\.SS O relat..rio$/ { s = 1; next } s && /^\.S[SH]/ { s = 0 }
                s && /^\.TP$/ { n++ } END { print n + 0 }' "$pagina")
tres=$(printf 'tr\303\252s')
case "$extenso" in
    uma | um) dito=1 ;; duas | dois) dito=2 ;; "$tres") dito=3 ;; quatro) dito=4 ;;
    cinco) dito=5 ;; seis) dito=6 ;; sete) dito=7 ;; oito) dito=8 ;; nove) dito=9 ;;
    dez) dito=10 ;; onze) dito=11 ;; doze) dito=12 ;; treze) dito=13 ;;
    catorze | quatorze) dito=14 ;; quinze) dito=15 ;; dezesseis) dito=16 ;;
    dezessete) dito=17 ;; dezoito) dito=18 ;; dezenove) dito=19 ;; vinte) dito=20 ;;
    "")
        echo "a man page nao diz mais, em \"O relatorio\", quantas linhas ele traz" \
            "(\"traz as ... linhas abaixo\"): mude aqui tambem"
        exit 1
        ;;
    *)
        echo "a man page diz que o relatorio traz \"$extenso\" linhas: numero que este script nao sabe ler"
        exit 1
        ;;
esac
if [ -z "$no_relatorio" ]; then
    echo "a saida do exemplo nao tem um relatorio entre duas linhas vazias"
    falhou=1
elif [ "$no_relatorio" -ne "$dito" ]; then
    echo "a man page diz que o relatorio traz $extenso ($dito) linhas; no exemplo, o programa escreveu $no_relatorio"
    falhou=1
fi
if [ "$na_lista" -ne "$dito" ]; then
    echo "a man page diz que o relatorio traz $extenso ($dito) linhas, e a lista de \"O relatorio\" descreve $na_lista"
    falhou=1
fi
exit $falhou
