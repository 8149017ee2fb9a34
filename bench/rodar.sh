#!/usr/bin/env bash
# Compila em Release e mede o estatistica em cada classe de texto do
# gerar_texto, contra o piso e contra `cat texto.txt` (bench/medir.py).
# Uso: bench/rodar.sh [--mib N] [--pares N] [--classes a,b,c] [--outro PROGRAMA]
# Os padroes ficam em bench/medir.py e saem impressos na tabela.
set -euo pipefail
cd "$(dirname "$0")/.."

# O pico de memoria vem do GNU time (pacote Debian `time`).
if [ ! -x /usr/bin/time ] && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  apt-get -o DPkg::Lock::Timeout=300 update >/dev/null
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y \
    --no-install-recommends time >/dev/null
fi

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" --target estatistica gerar_texto >/dev/null
python3 bench/medir.py build-bench/estatistica build-bench/gerar_texto "$@"
