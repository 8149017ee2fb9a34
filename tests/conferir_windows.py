#!/usr/bin/env python3
"""Confere o programa do Windows, rodando sob o wine, contra o do Linux.

Duas partes:

- casos de ponta a ponta: texto.txt e a saida padrao montados como um
  usuario faria (arquivo, >> texto.txt, diretorio, pipe fechado...). Em cada
  um o Windows tem de dar a saida, os erros e o status do Linux, com cada
  '\\n' trocado por CR LF; alguns tambem tem o esperado escrito a mao, e dois
  tem um esperado proprio do Windows (veja DESVIOS);
- comparacao em massa: algumas centenas de entradas geradas (bytes
  quaisquer, CR LF, NUL, byte 26, linhas de 299 e 300 bytes, arquivos em
  volta dos blocos de leitura de 128 KiB) com a saida num pipe; o Windows
  tem de dar a saida do Linux com LF -> CR LF, e nada mais diferente.

Uso: conferir_windows.py LINUX WINDOWS_EXE WINE TRABALHO [--entradas N]
"""

import argparse
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path

RAIZ = Path(__file__).resolve().parent.parent
BLOCO = 128 * 1024  # bloco de leitura do programa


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
    """Roda o programa em dir, com a saida padrao no destino:
    arquivo   um arquivo fora de dir
    saida.txt o arquivo saida.txt em dir (estatistica > saida.txt)
    trunca    > texto.txt
    anexa     >> texto.txt
    cheio     /dev/full
    fechada   saida padrao fechada (>&-)
    head      um pipe para head -n 1, que fecha cedo
    pipe      um pipe lido ate o fim
    """
    # Um programa que lesse o proprio eco encheria o disco: arquivos de no
    # maximo 64 MiB, e o tempo de cada rodada tambem tem limite.
    programa = ["bash", "-c", 'ulimit -f 65536 && exec "$@"', "_", *programa]
    erros_p = dir.parent / (dir.name + ".erros")
    saida_p = dir.parent / (dir.name + ".saida")
    with open(erros_p, "wb") as erros:
        comum = dict(cwd=dir, stdin=subprocess.DEVNULL, stderr=erros, timeout=60)
        if destino == "head":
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
        elif destino == "fechada":
            r = subprocess.run(["bash", "-c", 'exec "$@" >&-', "_", *programa], **comum)
            status, saida = r.returncode, b""
        else:
            alvo, modo = {
                "arquivo": (saida_p, "wb"),
                "saida.txt": (dir / "saida.txt", "wb"),
                "trunca": (dir / "texto.txt", "wb"),
                "anexa": (dir / "texto.txt", "ab"),
                "cheio": (Path("/dev/full"), "wb"),
            }[destino]
            with open(alvo, modo) as f:
                status = subprocess.run(programa, stdout=f, **comum).returncode
            saida = b"" if destino in ("cheio", "trunca", "anexa") else ler(alvo)
    texto = dir / "texto.txt"
    return resultado(saida, erros_p.read_bytes(), status,
                     texto.read_bytes() if texto.is_file() else None)


def esperado_do_linux(r: resultado, destino: str) -> resultado:
    """O que o Windows tem de dar: o mesmo, com os fins de linha do Windows
    em tudo o que o programa escreveu."""
    texto = r.texto
    if destino == "trunca" and texto is not None:
        texto = crlf(texto)
    return resultado(crlf(r.saida), crlf(r.erros), r.status, texto)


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

def relatorio(linhas, espacos, pontos, caracteres, palavras, media, maior) -> bytes:
    """O relatorio como o Windows o escreve, com as contagens que importam."""
    texto = (f"\nNumero de linhas = {linhas}\nNumero de espacos = {espacos}\n"
             f"Numero de pontos = {pontos}\nNumero de virgulas = 0\n"
             "Numero de pontos virgulas = 0\nNumero de dois pontos = 0\n"
             "Numero de exclamacoes = 0\nNumero de interrogacoes = 0\nNumero de aspas = 0\n"
             "Numero de abre parenteses = 0\nNumero de fecha parenteses = 0\n"
             f"Numero de caracteres = {caracteres}\nNumero de palavras = {palavras}\n"
             f"Tamanho medio palavras = {media}\n").encode()
    return crlf(texto + b"Maior palavra = " + maior + b"\n\n")


OLA = b"10 Ola mundo.\r\n" + relatorio(1, 1, 1, 5, 3, "3.000000", b"mundo")
OLA_TEXTO = b"Ola mundo.\n"


def numeradas(n: int) -> bytes:
    return b"".join(b"linha %05d\n" % i for i in range(n))


def texto(conteudo: bytes):
    return lambda d: (d / "texto.txt").write_bytes(conteudo)


# nome, preparo do diretorio, destino da saida, esperado escrito a mao (ou None)
CASOS = [
    ("exemplo", lambda d: shutil.copy(RAIZ / "exemplo" / "texto.txt", d / "texto.txt"),
     "arquivo", None),
    ("ola_mundo", texto(OLA_TEXTO), "arquivo", resultado(OLA, b"", 0, OLA_TEXTO)),
    ("crlf", texto(b"Ola mundo.\r\n"), "arquivo", resultado(OLA, b"", 0, b"Ola mundo.\r\n")),
    ("crlf_varias_linhas", texto(b"Um dois.\r\n\r\ntres\r\r\nquatro\r\n"), "arquivo", None),
    ("cr_solto", texto(b"a\rb\n\r\nfim\r"), "arquivo", None),
    ("vazio", texto(b""), "arquivo",
     resultado(relatorio(0, 0, 0, 0, 0, "nan", b""), b"", 0, b"")),
    ("nul", texto(b"ab\0cd e\nxy\n"), "arquivo",
     resultado(b"7 ab2 xy\r\n" + relatorio(2, 0, 0, 2, 2, "2.500000", b"xy\n"), b"", 0,
               b"ab\0cd e\nxy\n")),
    # No modo texto do runtime C o arquivo terminaria no primeiro 26.
    ("byte_26", texto(b"um\x1adois\n\x1a\n"), "arquivo",
     resultado(b"7 um\x1adois\r\n1 \x1a\r\n" +
               relatorio(2, 0, 0, 2, 2, "5.000000", b"um\x1adois\n"), b"", 0,
               b"um\x1adois\n\x1a\n")),
    # A maior palavra termina no '\n': o '\n' dentro da linha do relatorio
    # tambem sai como CR LF.
    ("maior_palavra_com_nl", texto(b"abc\nfim"), "arquivo",
     resultado(b"3 abc\r\n2 fim" + relatorio(2, 0, 0, 2, 2, "3.500000", b"abc\n"), b"", 0,
               b"abc\nfim")),
    ("linha_299", texto(b"b" * 299 + b"\n"), "arquivo", None),
    ("linha_300", texto(b"a" * 300 + b"\n"), "arquivo", None),
    ("linha_300_crlf", texto(b"a" * 299 + b"\r\n" + b"c" * 300 + b"\r\n"), "arquivo", None),
    ("linha_650", texto(b"abcd " * 130 + b"\n"), "arquivo", None),
    ("muitos_blocos", texto(numeradas(30000)), "arquivo", None),
    ("saida_para_arquivo", texto(OLA_TEXTO), "saida.txt", resultado(OLA, b"", 0, OLA_TEXTO)),
    # Truncado pelo shell, o texto esta vazio quando o programa o le.
    ("saida_trunca_o_texto", texto(OLA_TEXTO), "trunca",
     resultado(b"", b"", 0, relatorio(0, 0, 0, 0, 0, "nan", b""))),
    ("saida_anexa_ao_texto", texto(OLA_TEXTO), "anexa",
     resultado(b"", b"estatistica: texto.txt e tambem a saida padrao\r\n", 1, OLA_TEXTO)),
    ("arquivo_que_falta", lambda d: None, "arquivo",
     resultado(b"", b"estatistica: nao foi possivel abrir texto.txt: "
                    b"No such file or directory\r\n", 1, None)),
    ("disco_cheio", texto(OLA_TEXTO), "cheio",
     resultado(b"", b"estatistica: erro ao escrever na saida padrao: "
                    b"No space left on device\r\n", 1, OLA_TEXTO)),
    ("saida_fechada", texto(OLA_TEXTO), "fechada",
     resultado(b"", b"estatistica: erro ao escrever na saida padrao: "
                    b"Bad file descriptor\r\n", 1, OLA_TEXTO)),
    # Sem eco, so o relatorio e escrito, e a falha e a dele.
    ("saida_fechada_texto_vazio", texto(b""), "fechada",
     resultado(b"", b"estatistica: erro ao escrever na saida padrao: "
                    b"Bad file descriptor\r\n", 1, b"")),
    ("disco_cheio_texto_vazio", texto(b""), "cheio",
     resultado(b"", b"estatistica: erro ao escrever na saida padrao: "
                    b"No space left on device\r\n", 1, b"")),
    ("texto_e_diretorio", lambda d: (d / "texto.txt").mkdir(), "arquivo",
     resultado(b"", b"estatistica: nao foi possivel abrir texto.txt: Is a directory\r\n", 1,
               None)),
    ("pipe_fechado_cedo", texto(numeradas(300000)), "head",
     resultado(b"11 linha 00000\r\n",
               b"estatistica: erro ao escrever na saida padrao: Broken pipe\r\n", 1,
               numeradas(300000))),
]

# Onde o Windows nao pode ser o Linux com CR LF, so vale o esperado a mao:
# - o Windows nao abre um diretorio para leitura, e o erro sai na abertura
#   (no Linux a abertura passa e e a leitura que falha);
# - la nao ha SIGPIPE: o pipe fechado e um erro de escrita como outro, com
#   mensagem e status 1 (no Linux o sinal termina o processo).
DESVIOS = {"texto_e_diretorio", "pipe_fechado_cedo"}


def conferir_casos(linux: list[str], windows: list[str], trabalho: Path) -> list[str]:
    falhas = []
    for nome, preparar, destino, a_mao in CASOS:
        obtidos = {}
        for lado, programa in (("linux", linux), ("windows", windows)):
            d = trabalho / "casos" / nome / lado
            d.mkdir(parents=True)
            preparar(d)
            obtidos[lado] = rodar(programa, d, destino)
        problemas = []
        if nome not in DESVIOS:
            problemas += [f"contra o Linux: {m}" for m in
                          diferencas(obtidos["windows"], esperado_do_linux(obtidos["linux"],
                                                                           destino))]
        if a_mao is not None:
            problemas += [f"contra o esperado: {m}" for m in
                          diferencas(obtidos["windows"], a_mao)]
        print(f"  {'ok' if not problemas else 'FALHOU'}  {nome}")
        falhas += [f"{nome}: {m}" for m in problemas]
    return falhas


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
    problemas = diferencas(obtidos["windows"], esperado_do_linux(obtidos["linux"], "pipe"))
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

    print(f"casos de ponta a ponta ({len(CASOS)}):")
    falhas_casos = conferir_casos(linux, windows, trabalho)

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
    total = len(CASOS) + len(entradas)
    ruins = len(casos_ruins) + len(entradas_ruins)
    print(f"windows: {total - ruins} passed, {ruins} failed")
    return 1 if ruins else 0


if __name__ == "__main__":
    sys.exit(main())
