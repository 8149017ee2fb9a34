# Funcoes comuns aos scripts da CI (com `source`). Cada script confere o que
# usa pelo comando ou pelo header, nunca pelo nome do pacote no dpkg (que e
# ambiguo quando o pacote esta instalado para mais de uma arquitetura), e so
# chama o apt se faltar alguma coisa.

falhar() {
  echo "$(basename "$0"): $*" >&2
  exit 1
}

tem_comando() {
  command -v "$1" >/dev/null 2>&1
}

# O compilador $1 acha o header $2?
tem_header() {
  echo "#include <$2>" | "$1" -x c++ -std=c++20 -fsyntax-only - >/dev/null 2>&1
}

# Roda o comando dado e, enquanto ele falhar porque outro apt ou dpkg segura
# uma trava, espera e tenta de novo, ate 5 minutos. O apt-get install espera
# sozinho com DPkg::Lock::Timeout; o apt-get update (trava das listas) e o
# dpkg -i/-r, nao.
esperando_trava() {
  local prazo=$((SECONDS + 300)) saida status
  while :; do
    status=0
    saida=$(LC_ALL=C "$@" 2>&1) || status=$?
    if [ $status -ne 0 ] && [ $SECONDS -lt $prazo ] &&
      grep -Eq 'Could not get lock|locked by another process' <<<"$saida"; then
      sleep 5
      continue
    fi
    printf '%s\n' "$saida"
    return $status
  done
}

# Instala os pacotes dados, se houver algum.
instalar_pacotes() {
  [ $# -gt 0 ] || return 0
  echo "== instalando o que falta: $*"
  esperando_trava apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 \
    install -y --no-install-recommends "$@"
}

# A linha $1 (1 ou 2) do primeiro bloco sh do README: o comando que compila e
# roda o exemplo e o que roda os testes. A CI roda os dois como estao escritos.
comando_do_readme() {
  local comandos
  mapfile -t comandos < <(awk '/^```sh$/ { dentro = 1; next } dentro && /^```$/ { exit } dentro' README.md)
  [ ${#comandos[@]} -eq 2 ] || falhar "o primeiro bloco sh do README devia ter dois comandos"
  printf '%s\n' "${comandos[$1 - 1]}"
}
