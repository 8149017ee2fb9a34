#!/usr/bin/env python3
"""Escreve os esperados de tests/casos a partir do modelo dos testes.

O modelo (o alvo modelo, tests/modelo.cpp) diz o que o programa tem de
escrever para um texto: o eco e as contagens da referencia, como em
tests/apoio.h, e o relatorio. Para cada caso que o programa roda ate o fim,
o texto e montado como o teste programa.casos o monta (texto.txt ou as
regras de gerar), o modelo roda sobre ele e sai:

- saida, com a saida padrao num arquivo (o padrao ou '> saida.txt'), sem os
  ecos da regra 'saida ecos_numerados N', que tem de ser o comeco dela;
- texto.depois, com '> texto.txt': o relatorio de um texto vazio, porque o
  shell o esvazia antes de o programa o ler;
- saida, com '| head -n 1': a primeira linha.

Os casos que terminam num erro (status diferente de 0, a saida em /dev/full,
fechada ou anexada ao texto, o texto que falta ou e um diretorio) tem erros
e status escritos a mao e ficam como estao, e os *.windows tambem.

Da raiz do repositorio, com os testes compilados em build/ (o segundo
comando do README):

    cmake --build build --target modelo && python3 tests/gerar_esperados.py build/tests/modelo

Numa compilacao cruzada, o emulador vem antes do modelo, depois de um '--'.
Com --conferir nada e escrito: sai com 1, dizendo o que mudaria, se algum
arquivo nao e o que o modelo da (o teste esperados_do_modelo do ctest).
"""

import argparse
import subprocess
import sys
import tempfile
from dataclasses import dataclass
from pathlib import Path

from regras_dos_casos import RAIZ, texto_do_caso

CASOS = RAIZ / "tests" / "casos"
REGERAR = ("cmake --build build --target modelo && "
           "python3 tests/gerar_esperados.py build/tests/modelo")
# A saida que falha, ou o programa que se recusa: nada sai do modelo.
DESTINOS_DE_ERRO = {"> /dev/full", ">&-", ">> texto.txt"}


@dataclass
class caso:
    texto: bytes | None  # None: nao ha texto.txt, ou ele e um diretorio
    destino: str
    status: int
    ecos: bytes  # o comeco da saida que a regra ecos_numerados gera


def ler(p: Path) -> bytes:
    return p.read_bytes() if p.is_file() else b""


def carregar(pasta: Path) -> caso:
    """O caso como tests/teste_programa.cpp o le (o formato esta em
    tests/casos/README.md)."""
    texto, _, ecos = texto_do_caso(pasta)
    return caso(texto, ler(pasta / "destino").decode().strip(),
                int(ler(pasta / "status") or b"0"), ecos)


def rodar_modelo(modelo: list[str], texto: bytes, tmp: Path) -> bytes:
    arquivo = tmp / "texto.txt"
    arquivo.write_bytes(texto)
    try:
        return subprocess.run([*modelo, str(arquivo)], stdout=subprocess.PIPE, check=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        raise RuntimeError(f"o modelo nao rodou ({e}); compile-o com: "
                           "cmake --build build --target modelo") from e


def esperados(c: caso, modelo: list[str], tmp: Path) -> dict[str, bytes]:
    """Os arquivos do caso que saem do modelo, pelo nome; nenhum num caso
    que termina num erro."""
    if c.destino == "| head -n 1" and c.texto is not None:
        # O head mostra a primeira linha, qualquer que seja o status do programa.
        saida = rodar_modelo(modelo, c.texto, tmp)
        fim = saida.find(b"\n")
        saida = saida if fim < 0 else saida[:fim + 1]
    elif c.status != 0 or c.destino in DESTINOS_DE_ERRO:
        return {}
    elif c.destino == "> texto.txt":
        return {"texto.depois": rodar_modelo(modelo, b"", tmp)}
    elif c.texto is None:
        return {}
    else:
        saida = rodar_modelo(modelo, c.texto, tmp)
    if not saida.startswith(c.ecos):
        raise ValueError("os ecos de 'saida ecos_numerados' nao sao o comeco da saida do modelo")
    return {"saida": saida[len(c.ecos):]}


def diferenca(atual: bytes | None, novo: bytes) -> str:
    if atual is None:
        return f"falta (o modelo da {len(novo)} bytes)"
    i = next((k for k in range(min(len(atual), len(novo))) if atual[k] != novo[k]),
             min(len(atual), len(novo)))
    return (f"difere no byte {i} ({len(atual)} bytes, o modelo da {len(novo)}): "
            f"{atual[max(0, i - 20):i + 20]!r} em vez de {novo[max(0, i - 20):i + 20]!r}")


def main() -> int:
    args = argparse.ArgumentParser(description=__doc__,
                                   formatter_class=argparse.RawDescriptionHelpFormatter)
    args.add_argument("--conferir", action="store_true",
                      help="so confere: sai com 1 se algum arquivo mudaria")
    args.add_argument("modelo", nargs="+",
                      help="o executavel do modelo (build/tests/modelo), com o emulador antes")
    a = args.parse_args()

    pastas = sorted(p for p in CASOS.iterdir() if p.is_dir())
    mudancas = []
    with tempfile.TemporaryDirectory() as tmp:
        for pasta in pastas:
            try:
                novos = esperados(carregar(pasta), a.modelo, Path(tmp))
            except (RuntimeError, OSError, ValueError) as e:
                print(f"gerar_esperados: {pasta.name}: {e}", file=sys.stderr)
                return 2
            for nome, novo in novos.items():
                arquivo = pasta / nome
                atual = arquivo.read_bytes() if arquivo.is_file() else None
                if atual == novo:
                    continue
                mudancas.append(f"  {pasta.name}/{nome}: {diferenca(atual, novo)}")
                if not a.conferir:
                    arquivo.write_bytes(novo)

    if not mudancas:
        print(f"gerar_esperados: os esperados dos {len(pastas)} casos sao os do modelo")
        return 0
    if a.conferir:
        print(f"gerar_esperados: {len(mudancas)} arquivo(s) de tests/casos diferem do modelo:",
              *mudancas, f"regere-os com: {REGERAR}", sep="\n", file=sys.stderr)
        return 1
    print(f"gerar_esperados: {len(mudancas)} arquivo(s) reescritos:", *mudancas, sep="\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
