#!/usr/bin/env python3
"""Mede o estatistica em cada classe de texto do gerar_texto, tudo na mesma
execucao, em pares alternados, e mostra uma tabela com a mediana das razoes.

Para cada classe, o programa roda com a saida num pipe lido por
`cat > /dev/null` e e comparado com:
  - o piso: `cat` da propria saida do programa, salva uma vez por classe,
    no mesmo tipo de pipe (os bytes que o programa no minimo le e escreve);
  - `cat texto.txt` no mesmo tipo de pipe.
A linha cpu usa a prosa com a saida em /dev/null, contra
`cat texto.txt > /dev/null`.

Com --destino nulo, cada classe vai para /dev/null, e o piso e o cat tambem.

Uso: medir.py PROGRAMA GERADOR [--mib N] [--pares N] [--classes a,b,c]
                                 [--outro PROGRAMA] [--destino pipe|nulo]
"""
import argparse
import filecmp
import os
import shutil
import statistics
import sys
import tempfile
import time

# Os padroes ficam so aqui; bench/rodar.sh nao os repete.
MIB_PADRAO = 64
PARES_PADRAO = 15

# (classe, texto do gerar_texto, meta da razao, o que a razao da meta compara)
CLASSES = [
    ("prosa", "prosa", 1.3, "piso"),
    ("versos", "versos", 1.3, "piso"),
    ("versos_crlf", "versos_crlf", 1.3, "piso"),
    ("palavras", "palavras", 1.3, "piso"),
    ("nl", "nl", 2.0, "piso"),
    ("aleatorio", "aleatorio", 2.0, "piso"),
    ("nul", "nul", 2.0, "piso"),
    ("cpu", "prosa", 3.0, "cat"),
]

TIME_GNU = "/usr/bin/time"
CAT = shutil.which("cat") or "/bin/cat"


def iniciar(argv, saida, entrada=None):
    """posix_spawn direto: sem o custo de um fork do Python em cada medida."""
    acoes = [(os.POSIX_SPAWN_DUP2, saida, 1)]
    if entrada is not None:
        acoes.insert(0, (os.POSIX_SPAWN_DUP2, entrada, 0))
    return os.posix_spawn(argv[0], argv, os.environ, file_actions=acoes)


def esperar(pid, argv):
    _, status = os.waitpid(pid, 0)
    codigo = os.waitstatus_to_exitcode(status)
    if codigo != 0:
        raise SystemExit(f"{' '.join(argv)} falhou: {codigo}")


def em_pipe(argv, nulo):
    """Segundos de argv com a saida num pipe lido por `cat > /dev/null`."""
    leitura, escrita = os.pipe()
    inicio = time.perf_counter()
    leitor = iniciar([CAT], nulo, entrada=leitura)
    produtor = iniciar(argv, escrita)
    os.close(leitura)
    os.close(escrita)
    esperar(produtor, argv)
    esperar(leitor, [CAT])
    return time.perf_counter() - inicio


def em_nulo(argv, nulo):
    """Segundos de argv com a saida direto em /dev/null."""
    inicio = time.perf_counter()
    esperar(iniciar(argv, nulo), argv)
    return time.perf_counter() - inicio


def salvar_saida(programa, destino):
    """Roda o programa com a saida num arquivo; devolve o pico de RSS em KiB,
    ou None sem o GNU time. O pico vem do GNU time porque o ru_maxrss de um
    filho do Python conta tambem a memoria do Python de antes do exec."""
    with open(destino, "wb") as f:
        if not os.path.exists(TIME_GNU):
            esperar(iniciar([programa], f.fileno()), [programa])
            return None
        with tempfile.NamedTemporaryFile("r") as pico:
            argv = [TIME_GNU, "-f", "%M", "-o", pico.name, programa]
            esperar(iniciar(argv, f.fileno()), argv)
            return int(pico.read().split()[-1])


def gerar(gerador, texto, mib):
    with open("texto.txt", "wb") as f:
        argv = [gerador, texto, str(mib)]
        esperar(iniciar(argv, f.fileno()), argv)


def medir_classe(classe, texto, programas, gerador, mib, pares, nulo, destino):
    """Devolve, por programa, as razoes de cada par e o pico de memoria."""
    gerar(gerador, texto, mib)
    picos = {}
    for nome, programa in programas:
        picos[nome] = salvar_saida(programa, f"saida_{nome}.txt")
    iguais = all(filecmp.cmp("saida_programa.txt", f"saida_{nome}.txt", shallow=False)
                 for nome, _ in programas)
    if destino == "nulo" and classe != "cpu":
        # Tudo em /dev/null: o piso e o cat da saida salva, tambem em /dev/null.
        medidas = [("piso", lambda: em_nulo([CAT, "saida_programa.txt"], nulo)),
                   ("cat", lambda: em_nulo([CAT, "texto.txt"], nulo))]
        medidas += [(nome, lambda p=programa: em_nulo([p], nulo)) for nome, programa in programas]
    elif classe == "cpu":
        medidas = [("cat", lambda: em_nulo([CAT, "texto.txt"], nulo))]
        medidas += [(nome, lambda p=programa: em_nulo([p], nulo)) for nome, programa in programas]
    else:
        medidas = [("piso", lambda: em_pipe([CAT, "saida_programa.txt"], nulo)),
                   ("cat", lambda: em_pipe([CAT, "texto.txt"], nulo))]
        medidas += [(nome, lambda p=programa: em_pipe([p], nulo)) for nome, programa in programas]
    # Aquecimento: tudo no cache de paginas antes da primeira medida.
    for _, medir in medidas:
        medir()
    tempos = {nome: [] for nome, _ in medidas}
    for par in range(pares):
        # A ordem inverte a cada rodada, para a deriva da maquina nao pesar
        # sempre no mesmo lado.
        for nome, medir in medidas if par % 2 == 0 else reversed(medidas):
            tempos[nome].append(medir())
    return tempos, picos, iguais


def mediana_e_faixa(valores):
    return statistics.median(valores), min(valores), max(valores)


def maquina():
    modelo = "?"
    try:
        with open("/proc/cpuinfo") as f:
            for linha in f:
                if linha.startswith("model name"):
                    modelo = linha.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{os.cpu_count()} nucleos, {modelo}"


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("programa")
    p.add_argument("gerador")
    p.add_argument("--mib", type=int, default=MIB_PADRAO,
                   help=f"MiB de texto por classe (padrao {MIB_PADRAO})")
    p.add_argument("--pares", type=int, default=PARES_PADRAO,
                   help=f"rodadas alternadas por classe (padrao {PARES_PADRAO})")
    p.add_argument("--classes", default=",".join(c[0] for c in CLASSES),
                   help="classes separadas por virgula (padrao: todas)")
    p.add_argument("--outro", help="um segundo programa, medido alternado com o primeiro")
    p.add_argument("--destino", choices=("pipe", "nulo"), default="pipe",
                   help="para onde vai a saida de cada classe: um pipe lido por cat (padrao) "
                        "ou /dev/null, e entao o piso e o cat tambem vao para /dev/null")
    a = p.parse_args()
    conhecidas = {c[0]: c for c in CLASSES}
    pedidas = [c for c in a.classes.split(",") if c]
    for c in pedidas:
        if c not in conhecidas:
            p.error(f"classe desconhecida: {c} (ha: {', '.join(conhecidas)})")
    if a.pares < 1 or a.mib < 1:
        p.error("--pares e --mib precisam ser positivos")
    programas = [("programa", os.path.abspath(a.programa))]
    if a.outro:
        programas.append(("outro", os.path.abspath(a.outro)))
    gerador = os.path.abspath(a.gerador)

    print(f"maquina: {maquina()}; carga antes: {os.getloadavg()[0]:.2f}")
    print(f"programa: {programas[0][1]}")
    if a.outro:
        print(f"outro:    {programas[1][1]}")
    print(f"{a.mib} MiB por classe, {a.pares} pares alternados por classe "
          f"(padrao {PARES_PADRAO}), medianas das razoes de cada par; saida: {a.destino}")
    sys.stdout.flush()

    resultados = []
    pico_1mib = None
    nulo = os.open(os.devnull, os.O_WRONLY)
    volta = os.getcwd()
    with tempfile.TemporaryDirectory(prefix="estatistica-bench-") as pasta:
        # O programa le texto.txt da pasta corrente.
        os.chdir(pasta)
        try:
            for c in pedidas:
                _, texto, meta, base = conhecidas[c]
                tempos, picos, iguais = medir_classe(c, texto, programas, gerador,
                                                     a.mib, a.pares, nulo, a.destino)
                resultados.append((c, meta, base, tempos, picos, iguais))
                for arquivo in os.listdir(pasta):
                    os.remove(arquivo)
            gerar(gerador, "prosa", 1)
            pico_1mib = salvar_saida(programas[0][1], "saida_1mib.txt")
        finally:
            os.chdir(volta)
    os.close(nulo)
    imprimir(resultados, programas, pico_1mib, a.mib, a.destino)


def imprimir(resultados, programas, pico_1mib, mib, destino):
    print()
    cab = (f"{'classe':<20} {'meta':>5}  {'razao da meta: med (min-max)':<29} "
           f"{'/cat':>5}  {'ok':<3} {'ms':>6} {'piso ms':>7} {'pico MiB':>8}")
    if len(programas) > 1:
        cab += f" {'outro/prog':>10}"
    print(cab)
    print("-" * len(cab))
    falhas = 0
    maior_pico = None
    for c, meta, base, tempos, picos, iguais in resultados:
        for nome, _ in programas:
            t = tempos[nome]
            if base == "piso":
                med, mn, mx = mediana_e_faixa([x / y for x, y in zip(t, tempos["piso"])])
                contra_cat = f"{statistics.median([x / y for x, y in zip(t, tempos['cat'])]):5.2f}"
            else:
                med, mn, mx = mediana_e_faixa([x / y for x, y in zip(t, tempos["cat"])])
                contra_cat = f"{'-':>5}"
            ref = tempos["piso"] if base == "piso" else tempos["cat"]
            piso_ms = f"{statistics.median(ref) * 1000:.0f}"
            # As metas sao as do pipe: em /dev/null a razao so se compara
            # entre programas.
            ok = med <= meta if destino == "pipe" or c == "cpu" else None
            falhas += ok is False
            rotulo = c if nome == "programa" else f"{c} [outro]"
            pico = f"{picos[nome] / 1024:8.1f}" if picos[nome] is not None else f"{'?':>8}"
            if picos[nome] is not None and (maior_pico is None or picos[nome] > maior_pico[0]):
                maior_pico = (picos[nome], rotulo)
            faixa = f"{med:5.2f} ({mn:.2f}-{mx:.2f})"
            linha = (f"{rotulo:<20} {meta:5.1f}  {faixa:<29} "
                     f"{contra_cat}  {'-' if ok is None else 'sim' if ok else 'NAO':<3} "
                     f"{statistics.median(t) * 1000:6.0f} {piso_ms:>7} {pico}")
            if len(programas) > 1:
                if nome == "outro":
                    r = statistics.median([x / y for x, y in zip(t, tempos["programa"])])
                    linha += f" {r:10.2f}"
                    if not iguais:
                        linha += "  SAIDA DIFERENTE"
                else:
                    linha += f" {'':>10}"
            print(linha.rstrip())
    print()
    print("razao da meta: programa / piso, o piso sendo `cat` da saida salva do programa")
    print("  no mesmo pipe lido por `cat > /dev/null`; na linha cpu, programa > /dev/null")
    print("  / `cat texto.txt > /dev/null`. /cat: programa / `cat texto.txt` no mesmo pipe.")
    print("ms: mediana do tempo do programa; piso ms: a do piso (na linha cpu, a do cat).")
    if maior_pico is not None and pico_1mib is not None:
        print(f"pico de memoria: {maior_pico[0] / 1024:.1f} MiB no maior ({maior_pico[1]}, "
              f"{mib} MiB), {pico_1mib / 1024:.1f} MiB com 1 MiB de prosa")
    else:
        print(f"pico de memoria: sem {TIME_GNU} (pacote Debian `time`: apt-get install time)")
    print(f"carga depois: {os.getloadavg()[0]:.2f}; "
          f"{'todas as metas atingidas' if falhas == 0 else f'{falhas} linha(s) fora da meta'}")


if __name__ == "__main__":
    main()
