#!/usr/bin/env bash
# Compila em Release e compara o estatistica com `cat texto.txt` sobre 256 MiB
# de prosa gerada. Uso: bench/rodar.sh [MIB] [PARES]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" --target estatistica gerar_texto >/dev/null
python3 bench/medir.py build-bench/estatistica build-bench/gerar_texto --mib "${1:-256}" --pares "${2:-9}"
