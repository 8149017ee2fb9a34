"""O texto de um caso de tests/casos como os testes o montam: o texto.txt da
pasta ou as regras de gerar (o formato esta em tests/casos/README.md). Os
scripts que leem os casos (conferir_windows.py, gerar_esperados.py) o tiram
daqui; tests/teste_programa.cpp faz o mesmo em C++."""

from pathlib import Path

RAIZ = Path(__file__).resolve().parent.parent


def numeradas(n: int, prefixo: bytes = b"") -> bytes:
    """N linhas 'linha 00000'..., cada uma depois do prefixo."""
    return b"".join(prefixo + b"linha %05d\n" % i for i in range(n))


def texto_do_caso(pasta: Path) -> tuple[bytes | None, bool, bytes]:
    """O texto.txt (None se nao ha, ou se ele e um diretorio), se ele e um
    diretorio, e o comeco da saida que a regra 'saida ecos_numerados N' da."""
    gerar = pasta / "gerar"
    texto = (pasta / "texto.txt").read_bytes() if (pasta / "texto.txt").is_file() else None
    diretorio, ecos = False, b""
    for linha in (gerar.read_bytes().decode() if gerar.is_file() else "").splitlines():
        arquivo, regra, *argumento = linha.split()
        if arquivo == "texto.txt" and texto is not None:
            raise ValueError(f"{pasta}: texto.txt e uma regra para ele")
        if (arquivo, regra) == ("texto.txt", "numeradas"):
            texto = numeradas(int(argumento[0]))
        elif (arquivo, regra) == ("texto.txt", "copia"):
            texto = (RAIZ / argumento[0]).read_bytes()
        elif (arquivo, regra) == ("texto.txt", "diretorio"):
            diretorio = True
        elif (arquivo, regra) == ("saida", "ecos_numerados"):
            ecos = numeradas(int(argumento[0]), b"11 ")
        else:
            raise ValueError(f"{gerar}: regra desconhecida: {linha}")
    return texto, diretorio, ecos
