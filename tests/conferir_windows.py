#!/usr/bin/env python3
"""Confere o programa do Windows, rodando sob o wine, contra o do Linux.

Duas partes:

- casos de ponta a ponta: as pastas de tests/casos, as mesmas que os testes
  nativos leem (o formato esta no README de la): texto.txt e a saida padrao
  montados como um usuario faria (arquivo, >> texto.txt, diretorio, pipe
  fechado...). O Windows tem de dar o esperado de cada pasta com cada '\\n'
  trocado por CR LF, ou o esperado proprio do Windows (nome.windows) onde ele
  difere;
- comparacao em massa: algumas centenas de entradas geradas (bytes
  quaisquer, CR LF, NUL, byte 26, linhas de 299 e 300 bytes, arquivos em
  volta dos blocos de leitura, de TAM_BLOCO) com a saida num pipe; o Windows
  tem de dar a saida do Linux com LF -> CR LF, e nada mais diferente.

Uso: conferir_windows.py LINUX WINDOWS_EXE WINE TRABALHO [--entradas N]
"""

import argparse
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path

from regras_dos_casos import RAIZ, texto_do_caso

# O bloco de leitura do programa, de src/tamanhos.h.
BLOCO = int(re.search(r"TAM_BLOCO = std::size_t\{(\d+)\} \* 1024;",
                      (RAIZ / "src" / "tamanhos.h").read_text()).group(1)) * 1024


@dataclass
class resultado:
    saida: bytes
    erros: bytes
    status: int
    texto: bytes | None  # texto.txt depois da rodada, se for um arquivo


def crlf(b: bytes) -> bytes:
    return b.replace(b"\n", b"\r\n")


def ler(p: Path) -> bytes:
    return p.read_bytes() if p.is_file() else b""


# --- as rodadas -------------------------------------------------------------

def rodar(programa: list[str], dir: Path, destino: str) -> resultado:
    """Roda o programa em dir, com a saida padrao no destino: um dos
    DESTINOS dos casos, escritos como no shell ("" e um arquivo fora de
    dir), ou "pipe", um pipe lido ate o fim."""
    # Um programa que lesse o proprio eco encheria o disco: arquivos de no
    # maximo 64 MiB, e o tempo de cada rodada tambem tem limite.
    programa = ["bash", "-c", 'ulimit -f 65536 && exec "$@"', "_", *programa]
    erros_p = dir.parent / (dir.name + ".erros")
    saida_p = dir.parent / (dir.name + ".saida")
    with open(erros_p, "wb") as erros:
        comum = dict(cwd=dir, stdin=subprocess.DEVNULL, stderr=erros, timeout=60)
        if destino == "| head -n 1":
            prog = subprocess.Popen(programa, cwd=dir, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=erros)
            head = subprocess.Popen(["head", "-n", "1"], stdin=prog.stdout,
                                    stdout=subprocess.PIPE)
            prog.stdout.close()  # so o head le o pipe: quando ele sai, o pipe fecha
            saida = head.communicate(timeout=60)[0]
            status = prog.wait(timeout=60)
        elif destino == "pipe":
            r = subprocess.run(programa, stdout=subprocess.PIPE, **comum)
            status, saida = r.returncode, r.stdout
        elif destino == ">&-":
            r = subprocess.run(["bash", "-c", 'exec "$@" >&-', "_", *programa], **comum)
            status, saida = r.returncode, b""
        else:
            alvo, modo = {
                "": (saida_p, "wb"),
                "> saida.txt": (dir / "saida.txt", "wb"),
                "> texto.txt": (dir / "texto.txt", "wb"),
                ">> texto.txt": (dir / "texto.txt", "ab"),
                "> /dev/full": (Path("/dev/full"), "wb"),
            }[destino]
            with open(alvo, modo) as f:
                status = subprocess.run(programa, stdout=f, **comum).returncode
            saida = ler(alvo) if destino in ("", "> saida.txt") else b""
    texto = dir / "texto.txt"
    return resultado(saida, erros_p.read_bytes(), status,
                     texto.read_bytes() if texto.is_file() else None)


def esperado_do_linux(r: resultado) -> resultado:
    """O que o Windows tem de dar com a saida num pipe: o mesmo, com os fins
    de linha do Windows em tudo o que o programa escreveu."""
    return resultado(crlf(r.saida), crlf(r.erros), r.status, r.texto)


def diferencas(obtido: resultado, esperado: resultado) -> list[str]:
    msgs = []
    for campo in ("saida", "erros", "status", "texto"):
        a, b = getattr(obtido, campo), getattr(esperado, campo)
        if a == b:
            continue
        if isinstance(a, bytes) and isinstance(b, bytes):
            i = next((k for k in range(min(len(a), len(b))) if a[k] != b[k]), min(len(a), len(b)))
            msgs.append(f"{campo}: difere no byte {i} ({len(a)} bytes, esperado {len(b)}): "
                        f"{a[max(0, i - 20):i + 20]!r} em vez de {b[max(0, i - 20):i + 20]!r}")
        else:
            msgs.append(f"{campo}: {a!r}, esperado {b!r}")
    return msgs


# --- os casos de ponta a ponta ----------------------------------------------

CASOS = RAIZ / "tests" / "casos"
DESTINOS = {"", "> saida.txt", "> texto.txt", ">> texto.txt", "> /dev/full", ">&-",
            "| head -n 1"}
CONHECIDOS = {"texto.txt", "gerar", "destino", "saida", "erros", "status", "texto.depois",
              "saida.windows", "erros.windows", "status.windows"}


@dataclass
class caso:
    nome: str
    texto: bytes | None  # o texto.txt de antes, se for um arquivo
    diretorio: bool  # texto.txt e um diretorio
    destino: str
    esperado: resultado  # o que o Windows tem de dar


def carregar_caso(pasta: Path) -> caso:
    """Le a pasta de um caso, com o esperado proprio do Windows no lugar do
    comum onde houver, e os fins de linha do Windows em tudo o que o
    programa escreve."""
    desconhecidos = {p.name for p in pasta.iterdir()} - CONHECIDOS
    if desconhecidos:
        raise ValueError(f"{pasta}: arquivos desconhecidos {sorted(desconhecidos)}")

    def esperado(nome: str) -> bytes | None:
        for p in (pasta / (nome + ".windows"), pasta / nome):
            if p.is_file():
                return p.read_bytes()
        return None

    texto, diretorio, ecos = texto_do_caso(pasta)
    destino = ler(pasta / "destino").decode().strip()
    if destino not in DESTINOS:
        raise ValueError(f"{pasta}: destino desconhecido: {destino!r}")
    depois = texto
    if (pasta / "texto.depois").is_file():
        depois = ler(pasta / "texto.depois")
        # Com a saida no proprio texto, o que fica nele e o que o programa escreveu.
        if destino == "> texto.txt":
            depois = crlf(depois)
    return caso(pasta.name, texto, diretorio, destino,
                resultado(crlf(ecos + (esperado("saida") or b"")), crlf(esperado("erros") or b""),
                          int(esperado("status") or b"0"), depois))


def conferir_casos(windows: list[str], trabalho: Path) -> tuple[int, list[str]]:
    falhas = []
    pastas = sorted(p for p in CASOS.iterdir() if p.is_dir())
    if not pastas:
        raise ValueError(f"nenhum caso em {CASOS}")
    for pasta in pastas:
        c = carregar_caso(pasta)
        d = trabalho / "casos" / c.nome
        d.mkdir(parents=True)
        if c.diretorio:
            (d / "texto.txt").mkdir()
        elif c.texto is not None:
            (d / "texto.txt").write_bytes(c.texto)
        problemas = diferencas(rodar(windows, d, c.destino), c.esperado)
        print(f"  {'ok' if not problemas else 'FALHOU'}  {c.nome}")
        falhas += [f"{c.nome}: {m}" for m in problemas]
    return len(pastas), falhas


# --- a comparacao em massa --------------------------------------------------

PEDACOS = [b"a", b"palavra", b"comprida" * 8, b" ", b"  ", b".", b",", b";", b":", b"!", b"?",
           b'"', b"(", b")", b"\n", b"\r\n", b"\r", b"\r\r\n", b"\0", b"\x1a", b"\t",
           b"a\xc3\xa7\xc3\xa3o", b"ma\xc3\xa7\xc3\xa3", b"\xff\xfe"]


def prosa(g: random.Random, tamanho: int) -> bytes:
    partes, n = [], 0
    while n < tamanho:
        p = g.choice(PEDACOS)
        partes.append(p)
        n += len(p)
    return b"".join(partes)[:tamanho]


def linha_de(g: random.Random, n: int) -> bytes:
    return bytes(g.choice(b"abcxyz .,") for _ in range(n))


def gerar_entradas(quantas: int, semente: int = 277) -> list[bytes]:
    g = random.Random(semente)
    entradas = [b"", b"\n", b"\r", b"\r\n", b"\x1a", b"\x1a\n", b"\0", b"\0" * 10 + b"\n",
                b" " * 300, b"x" * 49 + b"\n", b"x" * 50 + b"\n", b"y" * 1000]
    # Linhas em volta do corte de 299 bytes, com cada fim de linha e com um
    # CR no ultimo byte do pedaco.
    for n in range(296, 303):
        for fim in (b"", b"\n", b"\r\n", b"\r"):
            entradas.append(linha_de(g, n) + fim + b"fim\n")
    for n in (597, 598, 599, 600, 601):
        entradas.append(b"p" * n + b"\r\n")
    entradas.append(b"q" * 298 + b"\r\r\n")
    # Arquivos em volta do fim do primeiro e do segundo bloco de leitura, com
    # o CR LF, o NUL e uma linha de 299 bytes bem na divisa.
    for base in (BLOCO, 2 * BLOCO):
        for delta in (-2, -1, 0, 1, 2):
            corpo = prosa(g, base + delta)
            entradas.append(corpo)
            entradas.append(corpo[:base - 1] + b"\r\n" + corpo[base + 1:])
            entradas.append(corpo[:base + delta - 1] + b"\0" + corpo[base + delta:])
            entradas.append(b"w" * (base + delta - 300) + b"\n" + b"v" * 299)
    # Alguns maiores, para passar do buffer de saida de 256 KiB varias vezes.
    for _ in range(4):
        entradas.append(prosa(g, g.randrange(300_000, 700_000)))
    # O resto: metade bytes quaisquer, metade prosa com tudo o que muda a conta.
    while len(entradas) < quantas:
        tamanho = g.choice([g.randrange(0, 64), g.randrange(0, 4096), g.randrange(0, 40_000)])
        if len(entradas) % 2 == 0:
            entradas.append(g.randbytes(tamanho))
        else:
            entradas.append(prosa(g, tamanho))
    return entradas


def comparar_uma(i: int, conteudo: bytes, linux, windows, trabalho: Path) -> list[str]:
    obtidos = {}
    for lado, programa in (("linux", linux), ("windows", windows)):
        d = trabalho / "entradas" / f"{i:03d}" / lado
        d.mkdir(parents=True)
        (d / "texto.txt").write_bytes(conteudo)
        obtidos[lado] = rodar(programa, d, "pipe")
        # O programa nunca sai com erro sem dizer por que; sem saida nem
        # mensagem, quem falhou foi o wine (visto uma vez em 300, com a
        # maquina carregada). Roda de novo, no maximo duas vezes.
        for _ in range(2):
            r = obtidos[lado]
            if lado != "windows" or r.status == 0 or r.saida or r.erros:
                break
            print(f"  entrada {i:03d}: o wine saiu com {r.status} sem saida; de novo",
                  file=sys.stderr)
            (d / "texto.txt").write_bytes(conteudo)
            obtidos[lado] = rodar(programa, d, "pipe")
    problemas = diferencas(obtidos["windows"], esperado_do_linux(obtidos["linux"]))
    if obtidos["linux"].status != 0 or obtidos["linux"].erros:
        problemas.append(f"o Linux falhou: status {obtidos['linux'].status}")
    if problemas:
        # Fica a entrada, para repetir a mao.
        (trabalho / "falhas").mkdir(exist_ok=True)
        (trabalho / "falhas" / f"{i:03d}.txt").write_bytes(conteudo)
    else:
        shutil.rmtree(trabalho / "entradas" / f"{i:03d}")
    return [f"entrada {i:03d} ({len(conteudo)} bytes): {m}" for m in problemas]


def main() -> int:
    ap = argparse.ArgumentParser()
    ap.add_argument("linux")
    ap.add_argument("windows_exe")
    ap.add_argument("wine")
    ap.add_argument("trabalho")
    ap.add_argument("--entradas", type=int, default=300)
    ap.add_argument("--tarefas", type=int, default=len(os.sched_getaffinity(0)))
    a = ap.parse_args()

    linux = [str(Path(a.linux).resolve())]
    windows = [a.wine, str(Path(a.windows_exe).resolve())]
    trabalho = Path(a.trabalho)
    shutil.rmtree(trabalho, ignore_errors=True)
    trabalho.mkdir(parents=True)

    print(f"casos de ponta a ponta, de {CASOS}:")
    n_casos, falhas_casos = conferir_casos(windows, trabalho)

    entradas = gerar_entradas(a.entradas)
    with concurrent.futures.ThreadPoolExecutor(a.tarefas) as ex:
        falhas_entradas = [m for ms in ex.map(
            lambda ic: comparar_uma(ic[0], ic[1], linux, windows, trabalho),
            enumerate(entradas)) for m in ms]
    print(f"comparacao com o Linux: {len(entradas)} entradas, "
          f"{sum(len(e) for e in entradas)} bytes")

    for m in falhas_casos + falhas_entradas:
        print("  " + m, file=sys.stderr)
    casos_ruins = {m.split(":")[0] for m in falhas_casos}
    entradas_ruins = {m.split(" (")[0] for m in falhas_entradas}
    total = n_casos + len(entradas)
    ruins = len(casos_ruins) + len(entradas_ruins)
    print(f"windows: {total - ruins} passed, {ruins} failed")
    return 1 if ruins else 0


if __name__ == "__main__":
    sys.exit(main())
