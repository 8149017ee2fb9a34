#!/usr/bin/env python3
"""Compara o tempo do estatistica com o de `cat texto.txt`, os dois com a
saida num pipe lido por `cat > /dev/null`, alternados na mesma execucao, e
mostra a mediana das razoes e o pico de memoria.

Uso: medir.py PROGRAMA GERADOR [--mib 256] [--pares 9]
"""
import argparse
import os
import statistics
import subprocess
import tempfile
import time


def rodar(cmd, pasta):
    """Roda cmd com a saida num pipe; devolve os segundos."""
    inicio = time.perf_counter()
    produtor = subprocess.Popen(cmd, cwd=pasta, stdout=subprocess.PIPE)
    consumidor = subprocess.Popen(["cat"], stdin=produtor.stdout, stdout=subprocess.DEVNULL)
    produtor.stdout.close()
    produtor.wait()
    consumidor.wait()
    segundos = time.perf_counter() - inicio
    if produtor.returncode != 0 or consumidor.returncode != 0:
        raise SystemExit(f"{cmd} falhou: {produtor.returncode}")
    return segundos


def pico_de_memoria(programa, pasta):
    """Pico de RSS em KiB, medido pelo GNU time: o ru_maxrss de um filho do
    Python ainda contaria a memoria do Python de antes do exec."""
    with tempfile.NamedTemporaryFile("r") as saida:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", saida.name, programa],
                       cwd=pasta, stdout=subprocess.DEVNULL, check=True)
        return int(saida.read().split()[-1])


def gerar(gerador, mib, pasta):
    with open(os.path.join(pasta, "texto.txt"), "wb") as f:
        subprocess.run([gerador, str(mib)], stdout=f, check=True)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("programa")
    p.add_argument("gerador")
    p.add_argument("--mib", type=int, default=256)
    p.add_argument("--pares", type=int, default=9)
    a = p.parse_args()
    programa = os.path.abspath(a.programa)
    with tempfile.TemporaryDirectory() as pasta:
        gerar(os.path.abspath(a.gerador), 1, pasta)
        pico_1mib = pico_de_memoria(programa, pasta)
        gerar(os.path.abspath(a.gerador), a.mib, pasta)
        # Um aquecimento de cada, para o arquivo estar no cache de paginas.
        rodar(["cat", "texto.txt"], pasta)
        rodar([programa], pasta)
        pico = pico_de_memoria(programa, pasta)
        razoes, t_cat, t_prog = [], [], []
        for _ in range(a.pares):
            c = rodar(["cat", "texto.txt"], pasta)
            e = rodar([programa], pasta)
            t_cat.append(c)
            t_prog.append(e)
            razoes.append(e / c)
    print(f"arquivo: {a.mib} MiB de prosa, {a.pares} pares alternados, saida num pipe")
    print(f"cat texto.txt: mediana {statistics.median(t_cat) * 1000:.0f} ms")
    print(f"estatistica:   mediana {statistics.median(t_prog) * 1000:.0f} ms")
    print(f"razao estatistica/cat: mediana {statistics.median(razoes):.2f} "
          f"(min {min(razoes):.2f}, max {max(razoes):.2f})")
    print(f"pico de memoria: {pico / 1024:.1f} MiB com {a.mib} MiB, "
          f"{pico_1mib / 1024:.1f} MiB com 1 MiB")


if __name__ == "__main__":
    main()
