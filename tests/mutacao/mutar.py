#!/usr/bin/env python3
"""Testes de mutacao do estatistica: muda o fonte de um jeito pequeno (um
mutante por vez), compila e roda todos os testes; um mutante que os testes
nao pegam mostra um comportamento que ninguem confere.

O juiz e o segundo comando do README (configurar, compilar, ctest), feito
de forma incremental: cada trabalhador tem a sua copia da arvore (os
arquivos que o git conhece ou nao ignora, como estao agora no disco, com o
que ainda nao foi commitado), configurada com as opcoes do cmake que o
README da, compilada uma vez e com o ctest inteiro passando antes de tudo.
Depois, para cada mutante: escreve o arquivo mudado, compila so o que
mudou, roda o ctest ate a primeira falha e volta o arquivo.

  nao compila   o build falhou (ou passou do tempo)
  morto         um teste falhou ou passou do tempo
  sobrevivente  todos os testes passaram

Os operadores, cada mutante uma troca so, fora de comentarios, strings,
linhas do preprocessador e assert/static_assert:
  relacional  < <= > >= == != (binarios, com espaco dos dois lados)
  aritmetico  + <-> -, * -> /, / -> *, % -> / (binarios)
  atribuicao  += <-> -=
  incremento  ++ <-> --
  literal     um inteiro N vira (N + 1) e (N - 1)
  constante   o mesmo com um NOME_EM_MAIUSCULAS operando de um relacional
  logico      && <-> ||
  negacao     um ! unario some
  condicao    if (c) vira if (true) e if (false); while (c), while (false)
  instrucao   uma instrucao de expressao de uma linha vira ;

Cada mutante tem um id estavel: os 10 primeiros digitos do sha1 do arquivo,
da linha (sem os espacos das pontas), do operador, de qual ocorrencia dele
na linha e da troca. Os resultados vao para resultados.tsv no diretorio de
trabalho.

Os sobreviventes equivalentes (que nao mudam o comportamento) ficam em
equivalentes.txt, um por linha, com o motivo. A saida e 1 se sobra algum
sobrevivente fora da lista, 0 se nao; 2 se a rodada nao pode ser feita (o
ctest nao passa sem mutante, a lista esta mal escrita...); 130 se foi
interrompida.

Exemplos:
  tests/mutacao/mutar.py                      # todos os mutantes
  tests/mutacao/mutar.py --listar             # so lista, sem compilar
  tests/mutacao/mutar.py --desde origin/main  # so as linhas mudadas
  tests/mutacao/mutar.py --amostra 40 --semente 1 --trabalho build-mutacao-amostra
"""

import argparse
import fcntl
import hashlib
import os
import queue
import random
import re
import resource
import shlex
import shutil
import signal
import subprocess
import sys
import threading
import time
from dataclasses import dataclass, field
from pathlib import Path

RAIZ = Path(__file__).resolve().parent.parent.parent
LISTA_PADRAO = Path(__file__).resolve().parent / "equivalentes.txt"
ARQUIVOS_PADRAO = [
    "src/1_leitor.cpp",
    "src/1_leitor.h",
    "src/2_varredura.cpp",
    "src/2_varredura.h",
    "src/3_linhas.cpp",
    "src/3_linhas.h",
    "src/4_eco.cpp",
    "src/4_eco.h",
    "src/5_saida.cpp",
    "src/5_saida.h",
    "src/nucleos/comum.h",
    "src/passagem.cpp",
]

# Os limites de cada rodada, para os filhos: um mutante que escreve sem parar
# nao enche o disco, e um assert que falha nao deixa core.
MAX_ARQUIVO = 1 << 30
TEMPO_MIN_TESTE = 60  # s, o minimo do limite de cada teste
FATOR_TEMPO_TESTE = 10  # vezes o teste mais lento da rodada de base
TEMPO_MIN_BUILD = 120  # s, o minimo do limite de um build incremental
JOBS_BUILD = 2


class falha(Exception):
    """Um erro da propria rodada (base que nao passa, git, lista mal escrita):
    saida 2, para nao se confundir com a de um sobrevivente."""


# --- o lexico -----------------------------------------------------------------
#
# limpar() devolve o texto com o mesmo tamanho e as mesmas quebras de linha,
# mas com os comentarios e as linhas do preprocessador em branco e o miolo
# das strings e dos caracteres trocado por '_' (as aspas ficam): o que sobra
# e so codigo, e as posicoes valem para o texto original.


def limpar(texto: str) -> str:
    s = list(texto)
    n = len(texto)
    i = 0
    inicio_de_linha = True  # so espacos desde o ultimo '\n'

    def branco(a: int, b: int) -> None:
        for k in range(a, b):
            if s[k] != "\n":
                s[k] = " "

    def miolo(a: int, b: int) -> None:
        for k in range(a, b):
            if s[k] != "\n":
                s[k] = "_"

    while i < n:
        c = texto[i]
        if c == "\n":
            inicio_de_linha = True
            i += 1
            continue
        if c in " \t\r\f\v":
            i += 1
            continue
        if inicio_de_linha and c == "#":
            # Ate o fim da linha, com as continuacoes por '\'.
            j = i
            while j < n:
                if texto[j] == "\n" and texto[j - 1] != "\\":
                    break
                j += 1
            branco(i, j)
            i = j
            continue
        inicio_de_linha = False
        if texto.startswith("//", i):
            j = texto.find("\n", i)
            j = n if j < 0 else j
            branco(i, j)
            i = j
        elif texto.startswith("/*", i):
            j = texto.find("*/", i + 2)
            j = n if j < 0 else j + 2
            branco(i, j)
            i = j
        elif c == "R" and texto.startswith('"', i + 1) and not _continua_nome(texto, i):
            # String crua: R"delim( ... )delim"
            abre = texto.find("(", i + 2)
            delim = texto[i + 2 : abre]
            fecha = texto.find(")" + delim + '"', abre)
            fecha = n if fecha < 0 else fecha
            miolo(i + 2, fecha + 1 + len(delim))
            i = fecha + len(delim) + 2
        elif c == '"' or (c == "'" and not (i > 0 and texto[i - 1].isalnum() and _em_numero(texto, i))):
            j = i + 1
            while j < n and texto[j] != c and texto[j] != "\n":
                j += 2 if texto[j] == "\\" else 1
            miolo(i + 1, min(j, n))
            i = j + 1
        else:
            i += 1
    return "".join(s)


def _continua_nome(texto: str, i: int) -> bool:
    """O R em i e o fim de um nome (FOR"...", que nao existe) e nao um prefixo?"""
    return i > 0 and (texto[i - 1].isalnum() or texto[i - 1] == "_") and texto[i - 1] not in "uU8L"


def _em_numero(texto: str, i: int) -> bool:
    """O apostrofo em i separa digitos (1'000) e nao abre um caractere (u8'a')?"""
    j = i - 1
    while j >= 0 and (texto[j].isalnum() or texto[j] in "_'"):
        j -= 1
    return texto[j + 1].isdigit()


def casar_parenteses(limpo: str, abre: int) -> int:
    """A posicao do ')' que fecha o '(' em abre, ou -1."""
    nivel = 0
    for k in range(abre, len(limpo)):
        if limpo[k] == "(":
            nivel += 1
        elif limpo[k] == ")":
            nivel -= 1
            if nivel == 0:
                return k
    return -1


def apagar_asserts(limpo: str) -> str:
    """Poe em branco assert(...) e static_assert(...), de varias linhas
    tambem: o que so um assert confere nao e comportamento do programa."""
    s = list(limpo)
    for m in re.finditer(r"\b(?:static_assert|assert)\s*\(", limpo):
        fim = casar_parenteses(limpo, m.end() - 1)
        fim = len(limpo) - 1 if fim < 0 else fim
        for k in range(m.start(), fim + 1):
            if s[k] != "\n":
                s[k] = " "
    return "".join(s)


# --- os mutantes --------------------------------------------------------------


@dataclass
class mutante:
    id: str
    arquivo: str  # relativo a raiz
    linha: int  # 1 em diante, a linha onde a troca comeca
    ate_linha: int  # e a ultima que ela toca (uma condicao pode ter varias)
    operador: str
    ini: int  # a troca: texto[ini:fim] vira troca
    fim: int
    troca: str
    original: str  # as linhas tocadas, sem os espacos das pontas
    mutada: str
    resultado: str = ""
    segundos: float = 0.0
    detalhe: str = ""

    def onde(self) -> str:
        return f"{self.arquivo}:{self.linha}"

    def descricao(self) -> str:
        return f"{self.onde()} {self.operador}: {self.original} -> {self.mutada}"


RELACIONAIS = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "=="}
ARITMETICOS = {"+": "-", "-": "+", "*": "/", "/": "*", "%": "/"}
NOME_CONSTANTE = re.compile(r"[A-Z][A-Z0-9_]*[A-Z0-9]")
# O que nao pode estar logo antes ou logo depois de uma constante para que
# ela seja, sozinha, o operando do relacional (e nao parte de a * B, A::b,
# A.b, A(...)).
ANTES_PROIBIDO = re.compile(r"(?:::|\.|->|<<|>>|[-+*/%^~]|(?<!&)&|(?<!\|)\|)\s*$")
DEPOIS_PROIBIDO = re.compile(r"^(?:<|\s*(?:::|\.|->|<<|>>|[-+*/%^(\[{]|&(?!&)|\|(?!\|)))")
DECIMAL_OU_HEX = re.compile(r"(?<![\w.'])(0[xX][0-9a-fA-F']+|\d[\d']*)([uUlLzZ]*)(?![\w.'])")
ATRIBUICAO = re.compile(r"\s(=|\+=|-=|\*=|/=|%=|&=|\|=|\^=|<<=|>>=)\s")
CHAMADA = re.compile(r"^(?:[\w.:\[\]*]|->)+(?:<[^()]*>)?$")
PALAVRAS_DE_DECLARACAO = re.compile(
    r"^(?:return|case|default|using|typedef|goto|throw|delete|new|co_return|co_yield)\b"
)


def fazer_id(chave: list) -> str:
    return hashlib.sha1("\x00".join(str(c) for c in chave).encode()).hexdigest()[:10]


def _nivel_zero(limpo: str):
    """As posicoes de limpo fora de (), [] e {}."""
    nivel = 0
    for k, c in enumerate(limpo):
        if c in "([{":
            nivel += 1
        elif c in ")]}":
            nivel -= 1
        elif nivel == 0:
            yield k


def instrucao_de_expressao(limpo: str) -> bool:
    """A linha (sem as pontas) e uma instrucao de expressao inteira que pode
    sumir: atribuicao, atribuicao composta, ++x, uma chamada, break,
    continue? Declaracoes e return nao."""
    if not limpo.endswith(";") or limpo == ";":
        return False
    corpo = limpo[:-1].rstrip()
    if corpo in ("break", "continue"):
        return True
    if PALAVRAS_DE_DECLARACAO.match(corpo):
        return False
    if (
        corpo.count("(") != corpo.count(")")
        or corpo.count("[") != corpo.count("]")
        or corpo.count("{") != corpo.count("}")
        or corpo.startswith("}")
    ):
        return False
    if re.fullmatch(r"(?:\+\+|--)\S+|\S+(?:\+\+|--)", corpo):
        return True
    # Atribuicao: o lado esquerdo, no nivel zero, nao tem espaco (uma
    # declaracao tem o tipo e o nome: "std::size_t n = 0").
    zero = set(_nivel_zero(corpo))
    for m in ATRIBUICAO.finditer(corpo):
        if m.start() in zero:
            esquerda = corpo[: m.start()]
            return not any(corpo[k].isspace() for k in range(len(esquerda)) if k in zero)
    # Chamada: f(...), a->b.f(...), g<a, b>(...), ate o ')' do fim.
    if corpo.endswith(")"):
        abre = corpo.find("(")
        while abre >= 0 and casar_parenteses(corpo, abre) != len(corpo) - 1:
            abre = corpo.find("(", abre + 1)
        return abre > 0 and bool(CHAMADA.match(corpo[:abre]))
    return False


def gerar(arquivo: str, texto: str) -> list[mutante]:
    limpo = apagar_asserts(limpar(texto))
    linhas = texto.split("\n")
    limpas = limpo.split("\n")
    inicios = [0]
    for l in linhas[:-1]:
        inicios.append(inicios[-1] + len(l) + 1)

    def linha_de(pos: int) -> int:
        lo, hi = 0, len(inicios) - 1
        while lo < hi:
            meio = (lo + hi + 1) // 2
            if inicios[meio] <= pos:
                lo = meio
            else:
                hi = meio - 1
        return lo

    # (pos, operador, ini, fim, [trocas]) por linha
    achados: dict[int, list] = {}

    def binario(ini: int, fim: int) -> bool:
        """Ha um operando de cada lado? Tira o '*' de um parametro sem nome
        (const char * /*dados*/,), que o espaco faria parecer uma conta."""
        antes = limpo[:ini].rstrip()
        depois = limpo[fim:].lstrip()
        return bool(antes) and antes[-1] not in "(,;{[=" and bool(depois) and depois[0] not in ",;)]}"

    def achar(pos: int, operador: str, ini: int, fim: int, trocas: list[str]) -> None:
        achados.setdefault(linha_de(pos), []).append((pos, operador, ini, fim, trocas))

    for n, l in enumerate(limpas):
        base = inicios[n]
        # Relacionais, com espaco dos dois lados (nao pega <<, >>, -> nem os
        # < > dos templates), e as constantes que sao operandos deles.
        for m in re.finditer(r"(?<=\s)(<=|>=|==|!=|<|>)(?=\s)", l):
            op = m.group(1)
            if not binario(base + m.start(), base + m.end()):
                continue
            achar(base + m.start(), "relacional", base + m.start(), base + m.end(), [RELACIONAIS[op]])
            antes = l[: m.start()].rstrip()
            e = re.search(r"(?<![\w.:>])([A-Za-z_]\w*)$", antes)
            if e and NOME_CONSTANTE.fullmatch(e.group(1)) and not ANTES_PROIBIDO.search(antes[: e.start()]):
                nome = e.group(1)
                achar(base + e.start(), "constante", base + e.start(), base + e.end(),
                      [f"({nome} + 1)", f"({nome} - 1)"])
            depois = l[m.end() :]
            d = re.match(r"\s*([A-Za-z_]\w*)\b", depois)
            if d and NOME_CONSTANTE.fullmatch(d.group(1)) and not DEPOIS_PROIBIDO.search(depois[d.end() :]):
                nome = d.group(1)
                ini = base + m.end() + d.start(1)
                achar(ini, "constante", ini, ini + len(nome), [f"({nome} + 1)", f"({nome} - 1)"])
        # Aritmeticos binarios, com espaco dos dois lados.
        for m in re.finditer(r"(?<=\s)([-+*/%])(?=\s)", l):
            if not binario(base + m.start(), base + m.end()):
                continue
            achar(base + m.start(), "aritmetico", base + m.start(), base + m.end(), [ARITMETICOS[m.group(1)]])
        for m in re.finditer(r"(?<=\s)(\+=|-=)(?=\s)", l):
            achar(base + m.start(), "atribuicao", base + m.start(), base + m.end(),
                  ["-=" if m.group(1) == "+=" else "+="])
        for m in re.finditer(r"\+\+|--", l):
            achar(base + m.start(), "incremento", base + m.start(), base + m.end(),
                  ["--" if m.group(0) == "++" else "++"])
        for m in DECIMAL_OU_HEX.finditer(l):
            lit = m.group(0)
            achar(base + m.start(), "literal", base + m.start(), base + m.end(), [f"({lit} + 1)", f"({lit} - 1)"])
        for m in re.finditer(r"(?<=\s)(&&|\|\|)(?=\s)", l):
            if not binario(base + m.start(), base + m.end()):
                continue
            achar(base + m.start(), "logico", base + m.start(), base + m.end(),
                  ["||" if m.group(1) == "&&" else "&&"])
        for m in re.finditer(r"!(?!=)", l):
            achar(base + m.start(), "negacao", base + m.start(), base + m.end(), [""])
        # A instrucao inteira de uma linha, se a anterior terminou a sua.
        corpo = l.strip()
        if instrucao_de_expressao(corpo):
            anterior = next((x.strip() for x in reversed(limpas[:n]) if x.strip()), "")
            if anterior == "" or anterior[-1] in ";{}" or (anterior.endswith(":") and not anterior.endswith("::")):
                ini = base + l.index(corpo[0])
                achar(ini, "instrucao", ini, ini + len(corpo), [";"])

    # Condicoes constantes; a condicao pode ter varias linhas.
    for m in re.finditer(r"\b(if|while)\s*\(", limpo):
        if re.match(r"\s*constexpr\b", limpo[m.end() - 1 :]):
            continue
        abre = m.end() - 1
        fecha = casar_parenteses(limpo, abre)
        if fecha < 0:
            continue
        trocas = ["true", "false"] if m.group(1) == "if" else ["false"]
        achar(m.start(), "condicao", abre + 1, fecha, trocas)

    # Os ids: (arquivo, a linha sem as pontas, operador, a ocorrencia do
    # operador na linha, a troca); numa linha repetida igual no arquivo, a
    # partir da segunda, tambem qual repeticao ela e.
    mutantes = []
    vistas: dict[str, int] = {}
    for n in sorted(achados):
        texto_linha = linhas[n].strip()
        repeticao = vistas.get(texto_linha, 0)
        vistas[texto_linha] = repeticao + 1
        contagem: dict[str, int] = {}
        for pos, operador, ini, fim, trocas in sorted(achados[n], key=lambda a: (a[0], a[1])):
            ocorrencia = contagem.get(operador, 0)
            contagem[operador] = ocorrencia + 1
            for troca in trocas:
                chave = [arquivo, texto_linha, operador, ocorrencia, troca]
                if repeticao > 0:
                    chave.append(repeticao)
                ultima = linha_de(max(ini, fim - 1))
                a = inicios[n]
                b = inicios[ultima] + len(linhas[ultima])
                original = " ".join(x.strip() for x in texto[a:b].split("\n"))
                mudado = texto[a:ini] + troca + texto[fim:b]
                mutada = " ".join(x.strip() for x in mudado.split("\n"))
                mutantes.append(
                    mutante(fazer_id(chave), arquivo, n + 1, ultima + 1, operador, ini, fim, troca, original,
                            mutada)
                )
    return mutantes


def linhas_mudadas(ref: str, arquivos: list[str]) -> dict[str, set[int]]:
    """As linhas de cada arquivo (no disco) que mudaram desde ref."""
    mudadas: dict[str, set[int]] = {a: set() for a in arquivos}
    conhecidos = set(git(["ls-files", "--", *arquivos]).split("\n"))
    for a in arquivos:
        if a not in conhecidos:  # arquivo novo: todo ele mudou
            mudadas[a] = set(range(1, (RAIZ / a).read_text().count("\n") + 2))
    diff = git(["diff", "-U0", "--no-color", "--no-ext-diff", ref, "--", *arquivos])
    atual = None
    for l in diff.split("\n"):
        if l.startswith("+++ "):
            atual = l[6:] if l.startswith("+++ b/") else None
        elif l.startswith("@@") and atual in mudadas:
            m = re.match(r"@@ -\S+ \+(\d+)(?:,(\d+))? @@", l)
            ini, qtd = int(m.group(1)), int(m.group(2) or "1")
            mudadas[atual].update(range(ini, ini + qtd))
    return mudadas


def git(args: list[str]) -> str:
    r = subprocess.run(["git", *args], cwd=RAIZ, capture_output=True, text=True)
    if r.returncode != 0:
        raise falha(f"git {' '.join(args)} falhou:\n{r.stderr}")
    return r.stdout


# --- a lista de equivalentes ------------------------------------------------


@dataclass
class equivalente:
    id: str
    linha: int
    texto: str
    arquivo: str | None  # o <arquivo> de <arquivo>:<linha>, se ha


def ler_equivalentes(caminho: Path) -> dict[str, equivalente]:
    """O id e um motivo depois de '#' sao obrigatorios; '# ?' (o que
    --escrever-sobreviventes deixa) ainda nao e um motivo."""
    lista: dict[str, equivalente] = {}
    erros = []
    if not caminho.exists():
        return lista
    for n, l in enumerate(caminho.read_text().split("\n"), 1):
        s = l.strip()
        if not s or s.startswith("#"):
            continue
        m = re.match(r"([0-9a-f]{10})(?:\s|$)", s)
        if not m:
            erros.append(f"{caminho}:{n}: a linha nao comeca com um id de 10 digitos hexadecimais")
            continue
        motivo = s.rsplit("#", 1)[1].strip() if "#" in s[10:] else ""
        if motivo in ("", "?"):
            erros.append(f"{caminho}:{n}: {m.group(1)} sem o motivo depois de '#'")
            continue
        if m.group(1) in lista:
            erros.append(f"{caminho}:{n}: {m.group(1)} repetido (linha {lista[m.group(1)].linha})")
            continue
        a = re.match(r"\S+\s+(\S+):\d+\s", s)
        lista[m.group(1)] = equivalente(m.group(1), n, s, a.group(1) if a else None)
    if erros:
        raise falha("a lista de equivalentes tem erros:\n  " + "\n  ".join(erros))
    return lista


def formato_da_lista(m: mutante, motivo: str) -> str:
    return f"{m.id} {m.descricao()} # {motivo}"


# --- o juiz -------------------------------------------------------------------


def opcoes_do_readme() -> list[str]:
    """As opcoes do cmake -S . -B build da segunda linha do primeiro bloco sh
    do README, o comando dos testes."""
    readme = (RAIZ / "README.md").read_text()
    bloco = re.search(r"^```sh\n(.*?)^```", readme, re.S | re.M)
    linhas = bloco.group(1).strip().split("\n") if bloco else []
    if len(linhas) < 2:
        raise falha("o primeiro bloco sh do README nao tem o comando dos testes")
    for parte in linhas[1].split("&&"):
        args = shlex.split(parte)
        if args[:1] == ["cmake"] and "-S" in args and "-B" in args:
            opcoes = []
            k = 1
            while k < len(args):
                if args[k] in ("-S", "-B"):
                    k += 2
                    continue
                opcoes.append(args[k])
                k += 1
            return opcoes
    raise falha(f"nao achei o 'cmake -S . -B build' no comando dos testes: {linhas[1]}")


def arquivos_da_arvore(trabalho: Path) -> list[str]:
    """O que o git conhece e o que ainda nao conhece mas nao ignora (um
    arquivo novo que um CMakeLists ja usa), menos o que nao esta no disco."""
    saida = git(["ls-files", "-z", "--cached", "--others", "--exclude-standard"])
    arquivos = []
    for a in sorted(set(x for x in saida.split("\0") if x)):
        p = RAIZ / a
        if (p.is_file() or p.is_symlink()) and trabalho not in p.parents:
            arquivos.append(a)
    return arquivos


def processos_da_sessao(sid: int) -> list[int]:
    pids = []
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            stat = Path(f"/proc/{d}/stat").read_text()
        except OSError:
            continue
        campos = stat[stat.rfind(")") + 2 :].split()
        if int(campos[3]) == sid:
            pids.append(int(d))
    return pids


def matar(p: subprocess.Popen) -> None:
    """Termina o grupo de p: primeiro SIGTERM, para que o make apague o
    objeto que estava escrevendo (um .o pela metade e mais novo que o fonte
    enganaria o build seguinte); SIGKILL se em 3 s ainda nao saiu."""
    for sinal, espera in ((signal.SIGTERM, 3.0), (signal.SIGKILL, 0.0)):
        if p.poll() is not None:
            return
        try:
            os.killpg(p.pid, sinal)
        except OSError:
            return
        fim = time.monotonic() + espera
        while time.monotonic() < fim and p.poll() is None:
            time.sleep(0.05)


class parado(Exception):
    pass


@dataclass
class rodada:
    status: int
    saida: str
    segundos: float
    estourou: bool


@dataclass
class trabalhador:
    numero: int
    arvore: Path
    opcoes: list[str]
    parar: threading.Event
    processo: subprocess.Popen | None = None
    ultimo_mtime: int = 0
    tempos_base: dict[str, float] = field(default_factory=dict)
    segundos_base: float = 0.0
    segundos_build: float = 0.0

    def rodar(self, cmd: list[str], limite: float) -> rodada:
        if self.parar.is_set():
            raise parado()
        t = time.monotonic()
        # Numa sessao propria: no fim (ou no tempo esgotado) morre tudo o que
        # a rodada deixou, ate o programa que um teste largou preso.
        p = subprocess.Popen(cmd, cwd=self.arvore, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             stdin=subprocess.DEVNULL, start_new_session=True)
        self.processo = p
        estourou = False
        try:
            saida, _ = p.communicate(timeout=limite)
        except subprocess.TimeoutExpired:
            estourou = True
            matar(p)
            saida, _ = p.communicate()
        finally:
            self.processo = None
            for pid in processos_da_sessao(p.pid):
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
        if self.parar.is_set():
            raise parado()
        return rodada(p.returncode, saida.decode(errors="replace"), time.monotonic() - t, estourou)

    def interromper(self) -> None:
        p = self.processo
        if p is not None:
            threading.Thread(target=matar, args=(p,), daemon=True).start()

    def escrever(self, relativo: str, dados: bytes) -> None:
        """Escreve e garante que o mtime anda, para o make refazer o que
        depende do arquivo mesmo em duas escritas no mesmo instante."""
        p = self.arvore / relativo
        # Por um temporario e rename: um arquivo nunca fica pela metade.
        novo = p.with_name(p.name + ".mutar-novo")
        novo.write_bytes(dados)
        if p.exists():
            shutil.copymode(p, novo)
        t = max(time.time_ns(), self.ultimo_mtime + 1_000_000)
        self.ultimo_mtime = t
        os.utime(novo, ns=(t, t))
        os.replace(novo, p)

    def copiar(self, arquivos: list[str], fontes: dict[str, bytes]) -> None:
        """A copia da arvore: so reescreve o que difere (com o mtime de
        agora), para que um build de uma rodada anterior sirva; um mutante
        largado por uma rodada interrompida tambem volta. Os fontes a mutar
        vao como foram lidos para gerar os mutantes, mesmo que o arquivo ja
        tenha mudado no disco."""
        self.arvore.mkdir(parents=True, exist_ok=True)
        for a in arquivos:
            origem = RAIZ / a
            destino = self.arvore / a
            destino.parent.mkdir(parents=True, exist_ok=True)
            if origem.is_symlink():
                if destino.is_symlink() and os.readlink(destino) == os.readlink(origem):
                    continue
                if destino.exists() or destino.is_symlink():
                    destino.unlink()
                os.symlink(os.readlink(origem), destino)
                continue
            dados = fontes[a] if a in fontes else origem.read_bytes()
            if destino.is_symlink():
                destino.unlink()
            if not destino.exists() or destino.read_bytes() != dados:
                self.escrever(a, dados)
            shutil.copymode(origem, destino)
        # O que saiu da arvore sai da copia.
        quer = set(arquivos)
        for raiz, dirs, nomes in os.walk(self.arvore):
            r = Path(raiz)
            if r == self.arvore:
                dirs[:] = [d for d in dirs if d != "build"]
            for nome in nomes:
                rel = (r / nome).relative_to(self.arvore).as_posix()
                if rel not in quer:
                    (r / nome).unlink()

    def preparar(self, arquivos: list[str], fontes: dict[str, bytes]) -> None:
        self.copiar(arquivos, fontes)
        r = self.rodar(["cmake", "-S", ".", "-B", "build", *self.opcoes], 600)
        if r.status != 0:
            raise falha(f"a configuracao da copia {self.numero} falhou:\n{r.saida}")
        r = self.rodar(["cmake", "--build", "build", "-j", str(JOBS_BUILD)], 3600)
        if r.status != 0:
            raise falha(f"o build da copia {self.numero} falhou:\n{r.saida[-4000:]}")
        self.segundos_build = r.segundos
        r = self.rodar(["ctest", "--test-dir", "build", "--timeout", "600"], 3600)
        if r.status != 0:
            raise falha(f"o ctest da copia {self.numero} nao passa sem mutante:\n{r.saida[-6000:]}")
        self.segundos_base = r.segundos
        for m in re.finditer(r"Test\s+#\d+: (\S+) \.*\s+Passed\s+([\d.]+) sec", r.saida):
            self.tempos_base[m.group(1)] = float(m.group(2))
        if not self.tempos_base:
            raise falha(f"o ctest da copia {self.numero} nao rodou teste nenhum")

    def julgar(self, m: mutante, original: bytes, limite_teste: float, limite_build: float) -> None:
        texto = original.decode()
        mudado = texto[: m.ini] + m.troca + texto[m.fim :]
        self.escrever(m.arquivo, mudado.encode())
        try:
            b = self.rodar(["cmake", "--build", "build", "-j", str(JOBS_BUILD)], limite_build)
            if b.status != 0 or b.estourou:
                m.resultado = "nao compila"
                m.detalhe = "tempo esgotado no build" if b.estourou else primeiro_erro(b.saida)
                m.segundos = b.segundos
                return
            # ctest tem o limite por teste; o de fora so segura um ctest preso.
            limite = limite_teste + FATOR_TEMPO_TESTE * self.segundos_base + 60
            t = self.rodar(["ctest", "--test-dir", "build", "--stop-on-failure", "--timeout",
                            str(int(limite_teste))], limite)
            m.segundos = b.segundos + t.segundos
            if t.status == 0 and not t.estourou:
                m.resultado = "sobrevivente"
            else:
                m.resultado = "morto"
                m.detalhe = "tempo esgotado no ctest" if t.estourou else teste_que_falhou(t.saida)
        finally:
            self.escrever(m.arquivo, original)


def primeiro_erro(saida: str) -> str:
    for l in saida.split("\n"):
        if "error" in l or "erro" in l:
            return l.strip()[:200]
    return "build falhou"


def teste_que_falhou(saida: str) -> str:
    # O resumo do fim ("The following tests FAILED:") e o mais confiavel; a
    # linha do proprio teste, se o resumo nao saiu.
    m = re.search(r"tests FAILED:\s*\n\s*\d+ - (.+)", saida)
    if m:
        return m.group(1).strip()
    for l in saida.split("\n"):
        m = re.search(r"Test\s+#\d+: (\S+) [.\s]*\*+(.+?)\s+[\d.]+ sec", l)
        if m:
            return f"{m.group(1)} ({m.group(2)})"
    ultimas = [l.strip() for l in saida.split("\n") if l.strip()]
    return "ctest falhou: " + (ultimas[-1][:150] if ultimas else "sem saida")


def escrever_tsv(caminho: Path, mutantes: list[mutante]) -> None:
    def campo(x) -> str:
        return str(x).replace("\t", " ").replace("\n", " ")

    with open(caminho, "w") as f:
        f.write("id\tarquivo\tlinha\toperador\toriginal\tmutada\tresultado\tsegundos\tdetalhe\n")
        for m in mutantes:
            f.write("\t".join(campo(x) for x in (m.id, m.arquivo, m.linha, m.operador, m.original, m.mutada,
                                                 m.resultado or "nao rodou", f"{m.segundos:.1f}", m.detalhe)))
            f.write("\n")


def julgar_todos(mutantes: list[mutante], args, fontes: dict[str, bytes]) -> float:
    """Roda os mutantes nos trabalhadores e devolve o tempo da rodada de base."""
    trabalho: Path = args.trabalho
    opcoes = opcoes_do_readme()
    arquivos = arquivos_da_arvore(trabalho)
    for a in fontes:
        if a not in arquivos:
            raise falha(f"{a} nao faz parte da arvore (git ls-files)")
    n = max(1, min(args.j, len(mutantes)))
    parar = threading.Event()
    trabalhadores = [trabalhador(k + 1, trabalho / f"arvore-{k + 1}", opcoes, parar) for k in range(n)]
    print(f"mutar: {len(mutantes)} mutantes, {n} trabalhadores em {trabalho}; cmake {' '.join(opcoes)}",
          flush=True)

    falhas: list[BaseException] = []

    def em_paralelo(funcao) -> None:
        # Espera cada um por um Event, e nao por Thread.join: um Ctrl-C no
        # meio de um join (no Python 3.11) da a linha por terminada sem que
        # ela tenha terminado, e a rodada sairia com um arquivo pela metade.
        fins = []
        for t in trabalhadores:
            fim = threading.Event()

            def corpo(t=t, fim=fim):
                try:
                    funcao(t)
                except parado:
                    pass
                except BaseException as e:  # noqa: BLE001 - vai para a linha principal
                    falhas.append(e)
                    parar.set()
                    for u in trabalhadores:
                        u.interromper()
                finally:
                    fim.set()

            fins.append(fim)
            threading.Thread(target=corpo).start()

        def esperar() -> None:
            for fim in fins:
                while not fim.wait(0.2):
                    pass

        try:
            esperar()
        except KeyboardInterrupt:
            parar.set()
            for t in trabalhadores:
                t.interromper()
            esperar()
            raise
        if falhas:
            raise falhas[0]

    t0 = time.monotonic()
    em_paralelo(lambda t: t.preparar(arquivos, fontes))
    lento = max(max(t.tempos_base.values()) for t in trabalhadores)
    limite_teste = max(TEMPO_MIN_TESTE, FATOR_TEMPO_TESTE * lento)
    limite_build = max(TEMPO_MIN_BUILD, 3 * max(t.segundos_build for t in trabalhadores))
    base = max(t.segundos_base for t in trabalhadores)
    print(f"mutar: base pronta em {time.monotonic() - t0:.0f}s; ctest inteiro {base:.1f}s, o teste mais "
          f"lento {lento:.1f}s; limites: {limite_teste:.0f}s por teste, {limite_build:.0f}s por build",
          flush=True)

    fila: queue.Queue = queue.Queue()
    for m in mutantes:
        fila.put(m)
    feitos: queue.Queue = queue.Queue()

    def consumir(t: trabalhador) -> None:
        while not parar.is_set():
            try:
                m = fila.get_nowait()
            except queue.Empty:
                return
            t.julgar(m, fontes[m.arquivo], limite_teste, limite_build)
            feitos.put(m)

    largura = len(str(len(mutantes)))
    contador = [0]
    impressao = threading.Lock()

    def mostrar_feitos() -> None:
        while True:
            try:
                m = feitos.get_nowait()
            except queue.Empty:
                return
            with impressao:
                contador[0] += 1
                extra = f"  [{m.detalhe}]" if m.resultado == "morto" and m.detalhe else ""
                print(f"[{contador[0]:{largura}}/{len(mutantes)}] {m.resultado:<12} {m.segundos:5.1f}s  "
                      f"{m.id}  {m.descricao()}{extra}", flush=True)

    # A linha principal mostra o progresso enquanto os trabalhadores andam.
    mostrador_parar = threading.Event()

    def mostrador() -> None:
        while not mostrador_parar.is_set():
            mostrar_feitos()
            mostrador_parar.wait(0.2)
        mostrar_feitos()

    linha_mostrador = threading.Thread(target=mostrador, daemon=True)
    linha_mostrador.start()
    try:
        em_paralelo(consumir)
    finally:
        mostrador_parar.set()
        linha_mostrador.join()
    return base


class formato_da_ajuda(argparse.RawDescriptionHelpFormatter):
    def add_usage(self, usage, actions, groups, prefix=None):
        return super().add_usage(usage, actions, groups, "uso: " if prefix is None else prefix)


class analisador(argparse.ArgumentParser):
    def error(self, message):
        self.print_usage(sys.stderr)
        self.exit(2, f"{self.prog}: erro: {message}\n")


def main() -> int:
    partes = __doc__.split("\n\n")
    ap = analisador(
        prog="mutar.py",
        description=partes[0],
        epilog="\n\n".join(partes[1:]),
        formatter_class=formato_da_ajuda,
        add_help=False,
    )
    g = ap.add_argument_group("opcoes")
    g.add_argument("-h", "--help", action="help", help="mostra esta ajuda e sai")
    g.add_argument("--arquivos", nargs="+", metavar="ARQ", default=ARQUIVOS_PADRAO,
                   help="os fontes a mutar (padrao: " + " ".join(ARQUIVOS_PADRAO) + ")")
    g.add_argument("--listar", action="store_true", help="so lista os mutantes, sem compilar nada")
    g.add_argument("--desde", metavar="REF",
                   help="so os mutantes das linhas que mudaram entre REF e os arquivos no disco")
    g.add_argument("--amostra", type=int, metavar="N", help="so N mutantes sorteados")
    g.add_argument("--semente", type=int, metavar="S",
                   help="a semente do sorteio (padrao: uma qualquer, mostrada)")
    g.add_argument("-j", type=int, default=max(1, (os.cpu_count() or 2) // 2), metavar="N",
                   help="trabalhadores em paralelo, cada um com a sua copia (padrao: %(default)s)")
    g.add_argument("--trabalho", type=Path, default=RAIZ / "build-mutacao", metavar="DIR",
                   help="onde ficam as copias e os resultados (padrao: build-mutacao/ na raiz)")
    g.add_argument("--lista", type=Path, default=LISTA_PADRAO, metavar="ARQ",
                   help="a lista de equivalentes (padrao: tests/mutacao/equivalentes.txt)")
    g.add_argument("--escrever-sobreviventes", type=Path, metavar="ARQ",
                   help="escreve os sobreviventes fora da lista no formato dela, com o motivo '# ?'")
    args = ap.parse_args()
    args.trabalho = args.trabalho.resolve()
    if args.j < 1:
        ap.error("-j precisa ser pelo menos 1")

    # Os do padrao sao relativos a raiz; os dados na linha de comando, ao
    # diretorio atual.
    de_onde = RAIZ if args.arquivos is ARQUIVOS_PADRAO else Path.cwd()
    arquivos = []
    for a in args.arquivos:
        p = (de_onde / a).resolve()
        try:
            arquivos.append(p.relative_to(RAIZ).as_posix())
        except ValueError:
            ap.error(f"{a} nao esta dentro de {RAIZ}")
        if not p.is_file():
            ap.error(f"{a} nao existe")

    fontes = {a: (RAIZ / a).read_bytes() for a in arquivos}
    mutantes: list[mutante] = []
    for a in arquivos:
        mutantes += gerar(a, fontes[a].decode())
    gerados = len(mutantes)
    vistos: dict[str, mutante] = {}
    for m in mutantes:
        if m.id in vistos:
            raise falha(f"id repetido {m.id}: {m.descricao()} e {vistos[m.id].descricao()}")
        vistos[m.id] = m

    lista = ler_equivalentes(args.lista)
    completa = args.desde is None and args.amostra is None
    if args.desde is not None:
        mudadas = linhas_mudadas(args.desde, arquivos)
        mutantes = [m for m in mutantes
                    if any(k in mudadas[m.arquivo] for k in range(m.linha, m.ate_linha + 1))]
        print(f"mutar: {len(mutantes)} dos {gerados} mutantes estao em linhas mudadas desde {args.desde}")
    if args.amostra is not None and args.amostra < len(mutantes):
        semente = args.semente if args.semente is not None else random.randrange(1 << 32)
        escolhidos = set(random.Random(semente).sample(range(len(mutantes)), args.amostra))
        mutantes = [m for k, m in enumerate(mutantes) if k in escolhidos]
        print(f"mutar: amostra de {len(mutantes)} dos {gerados} mutantes, semente {semente}")

    if args.listar:
        for m in mutantes:
            print(f"{m.id} {m.descricao()}")
        print(f"\n{len(mutantes)} mutantes", file=sys.stderr)
        contar(mutantes, sys.stderr)
        return 0
    if not mutantes:
        print("mutar: nenhum mutante a julgar")
        return 0

    args.trabalho.mkdir(parents=True, exist_ok=True)
    trava = open(args.trabalho / ".trava", "w")
    try:
        fcntl.flock(trava, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        raise falha(f"outra rodada ja usa {args.trabalho}")
    # Herdados por todos os filhos (nao ha como dar limites so a um filho
    # com seguranca quando ha linhas de execucao).
    resource.setrlimit(resource.RLIMIT_FSIZE, (MAX_ARQUIVO, MAX_ARQUIVO))
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

    t0 = time.monotonic()
    tsv = args.trabalho / "resultados.tsv"
    interrompido = False
    try:
        julgar_todos(mutantes, args, fontes)
    except KeyboardInterrupt:
        interrompido = True
    finally:
        escrever_tsv(tsv, mutantes)
    total = time.monotonic() - t0
    return resumo(mutantes, gerados, lista, args, completa, arquivos, total, tsv, interrompido)


def contar(mutantes: list[mutante], f) -> None:
    por_arquivo: dict[str, int] = {}
    por_operador: dict[str, int] = {}
    for m in mutantes:
        por_arquivo[m.arquivo] = por_arquivo.get(m.arquivo, 0) + 1
        por_operador[m.operador] = por_operador.get(m.operador, 0) + 1
    print("por arquivo:  " + ", ".join(f"{a} {n}" for a, n in por_arquivo.items()), file=f)
    print("por operador: " + ", ".join(f"{o} {n}" for o, n in sorted(por_operador.items())), file=f)


def resumo(mutantes, gerados, lista, args, completa, arquivos, total, tsv, interrompido) -> int:
    rodados = [m for m in mutantes if m.resultado]
    nao_compila = [m for m in rodados if m.resultado == "nao compila"]
    mortos = [m for m in rodados if m.resultado == "morto"]
    sobreviventes = [m for m in rodados if m.resultado == "sobrevivente"]
    listados = [m for m in sobreviventes if m.id in lista]
    fora = [m for m in sobreviventes if m.id not in lista]
    compilados = len(mortos) + len(sobreviventes)

    def pct(a: int, b: int) -> str:
        return f"{100 * a / b:.1f}%" if b else "-"

    print()
    if interrompido:
        print(f"mutar: INTERROMPIDO, {len(rodados)} dos {len(mutantes)} mutantes julgados")
    print(f"mutantes gerados:  {len(mutantes)}" + ("" if len(mutantes) == gerados else f" (dos {gerados} dos arquivos)"))
    contar(mutantes, sys.stdout)
    print(f"nao compilam:      {len(nao_compila)}")
    print(f"mortos:            {len(mortos)}")
    print(f"sobreviventes:     {len(sobreviventes)}, dos quais {len(listados)} listados como equivalentes")
    print(f"pontuacao:         {pct(len(mortos), compilados)} (mortos / compilados)")
    print(f"sem equivalentes:  {pct(len(mortos), compilados - len(listados))} "
          "(os equivalentes listados nao contam como mutantes)")
    print(f"tempo:             {total:.0f}s")
    print(f"resultados:        {tsv}")

    por_id = {m.id: m for m in mutantes}
    for m in rodados:
        if m.id in lista and m.resultado != "sobrevivente":
            print(f"listado mas {m.resultado}: {lista[m.id].texto}  (tire da lista)")
    if completa and not interrompido:
        for e in lista.values():
            if e.id not in por_id and (e.arquivo is None or e.arquivo in arquivos):
                print(f"listado e que nao existe mais: {e.texto}  (tire da lista)")

    if args.escrever_sobreviventes is not None:
        with open(args.escrever_sobreviventes, "w") as f:
            for m in fora:
                f.write(formato_da_lista(m, "?") + "\n")
        print(f"{len(fora)} sobreviventes fora da lista escritos em {args.escrever_sobreviventes}")
    if fora:
        print(f"\n{len(fora)} sobreviventes fora da lista de equivalentes:")
        for m in fora:
            print(f"{m.id} {m.onde()} {m.operador}\n    antes:  {m.original}\n    depois: {m.mutada}")
    if interrompido:
        return 130
    return 1 if fora else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except falha as e:
        print(f"mutar: {e}", file=sys.stderr)
        sys.exit(2)
