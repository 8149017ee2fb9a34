#!/usr/bin/env python3
"""Confere que dois programas dao a mesma saida, os mesmos erros e o mesmo
status em cada entrada: para provar que uma mudanca de estrutura ou de
velocidade nao mudou o comportamento.

As entradas: cada classe do gerar_texto (--mib MiB de cada), os arquivos de
fuzz/corpus e os texto.txt de tests/casos, tomados como texto, e --sorteadas
misturas sorteadas (sempre as mesmas) do que muda a conta: linhas em volta
do corte de 299 bytes, CR LF, CR soltos, NULs, linhas vazias, e arquivos em
volta dos blocos de leitura (256 KiB, e os 320 e 384 KiB de antes). Cada uma roda com a
saida num arquivo e num pipe.

Uso: comparar.py PROGRAMA OUTRO GERADOR [--mib N] [--sorteadas N]
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile
from pathlib import Path

RAIZ = Path(__file__).resolve().parent.parent
CLASSES = ["prosa", "versos", "versos_crlf", "palavras", "nl", "aleatorio", "nul"]
PEDACOS = [b"a", b"palavra", b" ", b".", b",", b";", b":", b"!", b"?", b'"', b"(", b")",
           b"\n", b"\r\n", b"\r", b"\0", b"x" * 40, b"y" * 310, b"\r\r\n", b"\xc3\xa7", b"\t",
           b"\n\n\n\n"]


def sorteadas(n, semente=5):
    g = random.Random(semente)
    for i in range(n):
        tam = g.choice([10, 100, 299, 300, 1000, 5000, 256 * 1024, 320 * 1024, 384 * 1024, 400000,
                        800000])
        yield f"sorteada_{i}", b"".join(g.choice(PEDACOS) for _ in range(tam // 4 + 1))[:tam]
    for n in range(290, 310):
        for fim in (b"", b"\n", b"\r\n", b"\r"):
            yield f"corte_{n}_{fim!r}", b"q" * n + fim + b"fim\n" + b"w" * n + fim


def entradas(gerador, mib, n):
    for c in CLASSES:
        yield c, subprocess.run([gerador, c, str(mib)], stdout=subprocess.PIPE,
                                check=True).stdout
    for p in sorted((RAIZ / "fuzz" / "corpus").iterdir()):
        yield f"corpus/{p.name}", p.read_bytes()
    for p in sorted((RAIZ / "tests" / "casos").glob("*/texto.txt")):
        yield f"casos/{p.parent.name}", p.read_bytes()
    yield from sorteadas(n)


def rodar(programa, pasta, pipe):
    with open(pasta / "erros", "wb") as erros:
        if pipe:
            r = subprocess.run([programa], cwd=pasta, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=erros)
            saida = r.stdout
        else:
            with open(pasta / "saida", "wb") as f:
                r = subprocess.run([programa], cwd=pasta, stdin=subprocess.DEVNULL, stdout=f,
                                   stderr=erros)
            saida = (pasta / "saida").read_bytes()
    return saida, (pasta / "erros").read_bytes(), r.returncode


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("programa")
    p.add_argument("outro")
    p.add_argument("gerador")
    p.add_argument("--mib", type=int, default=16)
    p.add_argument("--sorteadas", type=int, default=300)
    a = p.parse_args()
    programas = [os.path.abspath(a.programa), os.path.abspath(a.outro)]
    diferentes = []
    total = 0
    with tempfile.TemporaryDirectory(prefix="estatistica-comparar-") as t:
        pasta = Path(t)
        for nome, texto in entradas(os.path.abspath(a.gerador), a.mib, a.sorteadas):
            (pasta / "texto.txt").write_bytes(texto)
            for pipe in (False, True):
                total += 1
                if rodar(programas[0], pasta, pipe) != rodar(programas[1], pasta, pipe):
                    diferentes.append(f"{nome} ({'pipe' if pipe else 'arquivo'})")
    for d in diferentes:
        print(f"DIFERE: {d}")
    print(f"{total} rodadas, {len(diferentes)} diferentes")
    sys.exit(1 if diferentes else 0)


if __name__ == "__main__":
    main()
