#!/usr/bin/env python3
"""Gera o corpus de sementes em fuzz/corpus (ja commitado; rode de novo so
para muda-lo). O alvo tira os parametros do fim da entrada: o ultimo byte e
o modo, os quatro antes dele o sorteio dos tamanhos de leitura e os quatro
antes destes o ponto da falha, cada inteiro com o byte menos significativo
primeiro. O resto, do comeco, e o texto."""
import os
import struct

DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# modo: bits 0-2 escolhem o maior pedaco de cada leitura (0 = bloco inteiro,
# 1 = um byte...), bit 3 pede EINTR antes de cada leitura, bits 6 e 7 juntos
# pedem a falha de leitura.
PASSO_1, PASSO_7, PASSO_PEDACO, PASSO_TRECHO, EINTR, FALHA = 1, 4, 6, 7, 8, 0xC0


def semente(nome, texto, modo=0, sorteio=12345, falha=0):
    dados = texto + struct.pack("<I", falha) + struct.pack("<I", sorteio) + bytes([modo])
    with open(os.path.join(DIR, nome), "wb") as f:
        f.write(dados)


os.makedirs(DIR, exist_ok=True)
semente("ola_mundo", b"Ola mundo.\n")
semente("vazio", b"")
semente("crlf_em_blocos_de_um", b"a\r\nb\r\n\r\r\nfim\r", modo=PASSO_1)
semente("linha_de_650", b"abcd " * 130 + b"\n", modo=PASSO_PEDACO)
semente("sinais_nul_e_bytes_altos",
        b'.,;:!?"()  ab\0cd\n\xc3\xa3o \x80\xff\x1a\t-\'x\n', modo=PASSO_7 | EINTR)
semente("falha_no_meio", b"um\ndois\ntres\n", modo=FALHA | 3, falha=6)
semente("falha_depois_de_cr", b"x" * 298 + b"\r\nfim\n", modo=FALHA | PASSO_TRECHO, falha=299)
semente("palavras_longas",
        b"q" * 299 + b"\n" + b"p" * 60 + b" z\n" + b"x" * 298 + b"\r\n", modo=PASSO_TRECHO)
with open(os.path.join(RAIZ, "exemplo", "texto.txt"), "rb") as f:
    semente("exemplo", f.read(), modo=5, sorteio=777)
