#!/usr/bin/env bash
# Compila em Release e mede o estatistica em cada classe de texto do
# gerar_texto, contra o piso (copiador) e o limite (bench/medir.py).
# Uso: bench/rodar.sh [--portatil] [--mib N] [--pares N] [--classes a,b,c]
#                     [--outro PROGRAMA] [--destino pipe|arquivo|nulo|todos]
# Os padroes ficam em bench/medir.py e saem impressos na tabela.
# --portatil compila tambem uma arvore com o nucleo portatil forcado
# (-DESTATISTICA_NUCLEO=portatil, em build-bench-portatil) e a mede como o
# outro programa, ao lado do nucleo que esta CPU escolhe.
set -euo pipefail
cd "$(dirname "$0")/.."

portatil=0
args=()
for a in "$@"; do
  if [ "$a" = --portatil ]; then
    portatil=1
  else
    args+=("$a")
  fi
done
if [ $portatil = 1 ] && [[ " ${args[*]+"${args[*]}"} " == *" --outro"* ]]; then
  echo "rodar.sh: --portatil ja e o outro programa; use um ou o outro" >&2
  exit 2
fi

# O pico de memoria vem do GNU time (pacote Debian `time`).
if [ ! -x /usr/bin/time ] && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  apt-get -o DPkg::Lock::Timeout=300 update >/dev/null
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y \
    --no-install-recommends time >/dev/null
fi

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" --target estatistica gerar_texto copiador drenar limite >/dev/null
if [ $portatil = 1 ]; then
  cmake -S . -B build-bench-portatil -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DESTATISTICA_NUCLEO=portatil >/dev/null
  cmake --build build-bench-portatil -j"$(nproc)" --target estatistica >/dev/null
  args+=(--outro build-bench-portatil/estatistica)
fi
python3 bench/medir.py build-bench/estatistica build-bench/gerar_texto ${args[@]+"${args[@]}"}
