#!/usr/bin/env python3
"""Mede o estatistica em cada classe de texto do gerar_texto contra o piso e
o limite, lado a lado, em rodadas de ordem alternada, e mostra uma tabela
com a mediana das razoes de cada rodada.

Os tres comandos medidos, com a saida no mesmo destino:
  - o piso (copiador): o minimo que o programa tem de fazer, ler o texto
    inteiro e escrever a saida que o programa deu para ele, salva antes;
  - o limite: o eco mais barato das mesmas marcas, sem as contagens e sem
    a busca da maior palavra, e sem o relatorio;
  - o programa (e --outro, se dado).
Antes de medir, o eco do limite e conferido contra a saida do programa sem
o relatorio, em cada classe, nos casos de tests/casos e no corpus do fuzzer.

Os destinos: pipe (um pipe de 1 MiB lido pelo drenar), arquivo (um arquivo
comum, recriado antes de cada medida, no mesmo sistema de arquivos do
texto) e nulo (/dev/null: o programa faz ali todo o trabalho, e o tempo e o
custo de CPU dele).

Uso: medir.py PROGRAMA GERADOR [--mib N] [--pares N] [--classes a,b,c]
                                 [--outro PROGRAMA] [--cpus 2|4]
                                 [--destino pipe|arquivo|nulo|todos]
O copiador, o drenar e o limite sao procurados ao lado do GERADOR.
"""
import argparse
import fcntl
import filecmp
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

# Os padroes ficam so aqui; bench/rodar.sh nao os repete.
MIB_PADRAO = 64
PARES_PADRAO = 15

RAIZ = Path(__file__).resolve().parent.parent
CLASSES = ["prosa", "versos", "versos_crlf", "palavras", "nl", "aleatorio", "nul"]
DESTINOS = ["pipe", "arquivo", "nulo"]

TIME_GNU = "/usr/bin/time"
TAM_PIPE = 1 << 20
# O relatorio comeca sempre assim e nunca passa disto.
INICIO_RELATORIO = b"\nNumero de linhas = "
MAX_RELATORIO = 2048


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


def em_pipe(argv, drenar, nulo):
    """Segundos de argv com a saida num pipe lido pelo drenar."""
    leitura, escrita = os.pipe()
    # O pipe ja nasce com o tamanho que o drenar pede: sem corrida entre o
    # pedido dele e o do comando medido.
    try:
        fcntl.fcntl(escrita, fcntl.F_SETPIPE_SZ, TAM_PIPE)
    except OSError:
        pass
    inicio = time.perf_counter()
    leitor = iniciar([drenar], nulo, entrada=leitura)
    produtor = iniciar(argv, escrita)
    os.close(leitura)
    os.close(escrita)
    esperar(produtor, argv)
    esperar(leitor, [drenar])
    return time.perf_counter() - inicio


def em_arquivo(argv, caminho):
    """Segundos de argv com a saida num arquivo recriado antes, fora da medida."""
    if os.path.exists(caminho):
        os.remove(caminho)
    fd = os.open(caminho, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        inicio = time.perf_counter()
        esperar(iniciar(argv, fd), argv)
        return time.perf_counter() - inicio
    finally:
        os.close(fd)


def em_nulo(argv, nulo):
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


def eco_confere(saida_programa, eco):
    """O eco e a saida do programa sem o relatorio: o comeco dela, do
    tamanho dele, e o resto e so um relatorio."""
    with open(saida_programa, "rb") as p, open(eco, "rb") as e:
        while True:
            bloco = e.read(1 << 20)
            if not bloco:
                break
            if p.read(len(bloco)) != bloco:
                return False
        resto = p.read(MAX_RELATORIO + 1)
    return resto.startswith(INICIO_RELATORIO) and len(resto) <= MAX_RELATORIO


def conferir_limite(programa, limite, nome):
    """Na pasta corrente, com o texto.txt ja posto: falha alto se o eco do
    limite nao for a saida do programa sem o relatorio."""
    for argv, destino in (([programa], "conf_programa.txt"), ([limite], "conf_limite.txt")):
        with open(destino, "wb") as f:
            esperar(iniciar(argv, f.fileno()), argv)
    if not eco_confere("conf_programa.txt", "conf_limite.txt"):
        raise SystemExit(f"LIMITE ERRADO: o eco do limite nao e a saida do programa sem o "
                         f"relatorio em {nome}")
    os.remove("conf_programa.txt")
    os.remove("conf_limite.txt")


def textos_fixos():
    """Os texto.txt dos casos de tests/casos (os de `gerar` tambem) e o
    corpus do fuzzer."""
    for pasta in sorted((RAIZ / "tests" / "casos").iterdir()):
        if (pasta / "texto.txt").is_file():
            yield f"casos/{pasta.name}", (pasta / "texto.txt").read_bytes()
        elif (pasta / "gerar").is_file():
            for regra in (pasta / "gerar").read_text().splitlines():
                partes = regra.split()
                if partes[:2] == ["texto.txt", "numeradas"]:
                    yield (f"casos/{pasta.name}",
                           b"".join(b"linha %05d\n" % i for i in range(int(partes[2]))))
                elif partes[:2] == ["texto.txt", "copia"]:
                    yield f"casos/{pasta.name}", (RAIZ / partes[2]).read_bytes()
    for arquivo in sorted((RAIZ / "fuzz" / "corpus").iterdir()):
        yield f"corpus/{arquivo.name}", arquivo.read_bytes()


def medir_classe(classe, programas, ferramentas, gerador, mib, pares, destinos, nulo):
    """Devolve, por destino, os tempos de cada comando em cada rodada; e o
    pico de memoria de cada programa e se as saidas deles sao iguais."""
    gerar(gerador, classe, mib)
    picos = {nome: salvar_saida(programa, f"saida_{nome}.txt") for nome, programa in programas}
    iguais = all(filecmp.cmp("saida_programa.txt", f"saida_{nome}.txt", shallow=False)
                 for nome, _ in programas)
    conferir_limite(programas[0][1], ferramentas["limite"], f"classe {classe}")
    # O texto e as saidas salvas vao para o disco antes de medir: com
    # centenas de MiB sujos, a escrita de fundo do sistema comecaria no meio
    # das medidas (no destino arquivo, sobretudo).
    os.sync()
    comandos = [("piso", [ferramentas["copiador"], "texto.txt", "saida_programa.txt"]),
                ("limite", [ferramentas["limite"]])]
    comandos += [(nome, [programa]) for nome, programa in programas]
    medir = {
        "pipe": lambda argv: em_pipe(argv, ferramentas["drenar"], nulo),
        "arquivo": lambda argv: em_arquivo(argv, "saida_medida.txt"),
        "nulo": lambda argv: em_nulo(argv, nulo),
    }
    tempos = {}
    for destino in destinos:
        # Aquecimento: tudo no cache de paginas antes da primeira medida.
        for _, argv in comandos:
            medir[destino](argv)
        tempos[destino] = {nome: [] for nome, _ in comandos}
        for rodada in range(pares):
            # A ordem gira a cada rodada, para que a deriva da maquina nao
            # pese sempre no mesmo comando.
            k = rodada % len(comandos)
            for nome, argv in comandos[k:] + comandos[:k]:
                tempos[destino][nome].append(medir[destino](argv))
        if os.path.exists("saida_medida.txt"):
            os.remove("saida_medida.txt")
    return tempos, picos, iguais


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


def fixar_cpus(n):
    """Os n ultimos processadores disponiveis, para o Python e tudo o que ele
    lanca (os filhos herdam): cada comando medido e quem le o pipe dele
    rodam nos mesmos n. Com menos de n, nada muda."""
    cpus = sorted(os.sched_getaffinity(0))
    if len(cpus) < n:
        return "sem fixar"
    os.sched_setaffinity(0, cpus[-n:])
    return ",".join(str(c) for c in cpus[-n:])


def tipo_do_sistema_de_arquivos(pasta):
    r = subprocess.run(["df", "-T", pasta], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                       text=True, check=False)
    linhas = r.stdout.split("\n")
    return linhas[1].split()[1] if r.returncode == 0 and len(linhas) > 1 else "?"


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("programa")
    p.add_argument("gerador")
    p.add_argument("--mib", type=int, default=MIB_PADRAO,
                   help=f"MiB de texto por classe (padrao {MIB_PADRAO})")
    p.add_argument("--pares", type=int, default=PARES_PADRAO,
                   help=f"rodadas de ordem alternada por classe e destino "
                        f"(padrao {PARES_PADRAO})")
    p.add_argument("--classes", default=",".join(CLASSES),
                   help="classes separadas por virgula (padrao: todas)")
    p.add_argument("--cpus", type=int, default=4, choices=[2, 4],
                   help="em quantos processadores fixar tudo (padrao 4)")
    p.add_argument("--outro", help="um segundo programa, medido junto com o primeiro")
    p.add_argument("--destino", choices=DESTINOS + ["todos"], default="pipe",
                   help="para onde vai a saida: um pipe lido pelo drenar (padrao), um "
                        "arquivo, /dev/null ou os tres")
    a = p.parse_args()
    pedidas = [c for c in a.classes.split(",") if c]
    for c in pedidas:
        if c not in CLASSES:
            p.error(f"classe desconhecida: {c} (ha: {', '.join(CLASSES)})")
    if a.pares < 1 or a.mib < 1:
        p.error("--pares e --mib precisam ser positivos")
    destinos = DESTINOS if a.destino == "todos" else [a.destino]
    programas = [("programa", os.path.abspath(a.programa))]
    if a.outro:
        programas.append(("outro", os.path.abspath(a.outro)))
    gerador = os.path.abspath(a.gerador)
    ferramentas = {nome: os.path.join(os.path.dirname(gerador), nome)
                   for nome in ("copiador", "drenar", "limite")}
    for nome, caminho in ferramentas.items():
        if not os.access(caminho, os.X_OK):
            p.error(f"{caminho} nao existe: compile o alvo {nome} ao lado do gerador")

    print(f"maquina: {maquina()}; carga antes: {os.getloadavg()[0]:.2f}; "
          f"cpus: {fixar_cpus(a.cpus)}")
    print(f"programa: {programas[0][1]}")
    if a.outro:
        print(f"outro:    {programas[1][1]}")
    print(f"{a.mib} MiB por classe, {a.pares} rodadas de ordem alternada por classe e destino "
          f"(padrao {PARES_PADRAO}), medianas das razoes de cada rodada")
    sys.stdout.flush()

    resultados = []
    pico_1mib = None
    nulo = os.open(os.devnull, os.O_WRONLY)
    volta = os.getcwd()
    with tempfile.TemporaryDirectory(prefix="estatistica-bench-") as pasta:
        # O programa e o limite leem texto.txt da pasta corrente.
        os.chdir(pasta)
        try:
            for destino in destinos:
                if destino == "pipe":
                    print(f"pipe: um pipe de {TAM_PIPE >> 20} MiB lido pelo drenar")
                elif destino == "arquivo":
                    print(f"arquivo: um arquivo comum em {pasta} "
                          f"({tipo_do_sistema_de_arquivos(pasta)}), ao lado do texto, "
                          f"recriado antes de cada medida")
                else:
                    print("nulo: /dev/null; o programa faz ali todo o trabalho, e o tempo e o "
                          "custo de CPU dele")
            n = 0
            for nome, texto in textos_fixos():
                Path("texto.txt").write_bytes(texto)
                conferir_limite(programas[0][1], ferramentas["limite"], nome)
                n += 1
            print(f"limite conferido: o eco dele e a saida do programa sem o relatorio em "
                  f"{n} casos e corpus, e em cada classe antes de medi-la")
            sys.stdout.flush()
            for c in pedidas:
                tempos, picos, iguais = medir_classe(c, programas, ferramentas, gerador,
                                                     a.mib, a.pares, destinos, nulo)
                resultados.append((c, tempos, picos, iguais))
                for arquivo in os.listdir(pasta):
                    os.remove(arquivo)
            gerar(gerador, "prosa", 1)
            pico_1mib = salvar_saida(programas[0][1], "saida_1mib.txt")
        finally:
            os.chdir(volta)
    os.close(nulo)
    imprimir(resultados, programas, destinos, pico_1mib, a.mib)


def razoes(a, b):
    return [x / y for x, y in zip(a, b)]


def imprimir(resultados, programas, destinos, pico_1mib, mib):
    com_outro = len(programas) > 1
    print()
    cab = (f"{'classe':<12} {'destino':<8} {'limite/piso':>11}  {'prog/piso (min-max)':<20} "
           f"{'ruido':>5} {'piso ms':>7} {'prog ms':>7} {'pico MiB':>8}")
    if com_outro:
        cab += f" {'outro/piso':>10} {'outro/prog':>10}"
    print(cab)
    print("-" * len(cab))
    maior_pico = None
    for c, tempos_por_destino, picos, iguais in resultados:
        for destino in destinos:
            t = tempos_por_destino[destino]
            piso = t["piso"]
            prog = razoes(t["programa"], piso)
            pico = picos["programa"]
            if pico is not None and (maior_pico is None or pico > maior_pico[0]):
                maior_pico = (pico, c)
            linha = (f"{c:<12} {destino:<8} {statistics.median(razoes(t['limite'], piso)):11.2f}  "
                     f"{f'{statistics.median(prog):.2f} ({min(prog):.2f}-{max(prog):.2f})':<20} "
                     f"{max(piso) / min(piso):5.2f} {statistics.median(piso) * 1000:7.0f} "
                     f"{statistics.median(t['programa']) * 1000:7.0f} "
                     f"{'?' if pico is None else f'{pico / 1024:.1f}':>8}")
            if com_outro:
                linha += (f" {statistics.median(razoes(t['outro'], piso)):10.2f}"
                          f" {statistics.median(razoes(t['outro'], t['programa'])):10.2f}")
                if not iguais:
                    linha += "  SAIDA DIFERENTE"
            print(linha)
    print()
    print("piso: o copiador, que le o texto e escreve a saida salva do programa, em duas")
    print("  threads; limite: o eco mais barato das mesmas marcas, sem contagens nem relatorio.")
    print("limite/piso e prog/piso: medianas das razoes de cada rodada; (min-max): a menor e a")
    print("  maior razao prog/piso; ruido: o piso mais lento sobre o mais rapido (o mesmo")
    print("  comando contra si mesmo); piso ms e prog ms: medianas dos tempos.")
    if com_outro:
        print("outro/piso, outro/prog: medianas das razoes de cada rodada do outro programa.")
    print("nulo: a saida em /dev/null, o custo de CPU; pipe e arquivo: o que o usuario espera.")
    if maior_pico is not None and pico_1mib is not None:
        print(f"pico de memoria do programa: {maior_pico[0] / 1024:.1f} MiB no maior "
              f"({maior_pico[1]}, {mib} MiB), {pico_1mib / 1024:.1f} MiB com 1 MiB de prosa")
    else:
        print(f"pico de memoria: sem {TIME_GNU} (pacote Debian `time`: apt-get install time)")
    print(f"carga depois: {os.getloadavg()[0]:.2f}")


if __name__ == "__main__":
    main()
