// A fila de uma linha de execucao de fundo, sem a sincronizacao, que e de
// cada sistema: quem chama poe pedidos na vaga e conta postos; a linha os faz
// em ordem e conta feitos; quem chama espera cada um, na mesma ordem, e conta
// esperados. Com um pedido ja na fila enquanto outro e feito, a linha passa
// de um ao outro sem esperar que quem chama acorde: num pipe, a escrita nao
// para entre dois buffers.
#pragma once

#include <cassert>
#include <cerrno>
#include <cstddef>

#include "plataforma/plataforma.h"

struct fila_de_fundo;

struct pedido_de_fundo {
    void (*fazer)(fila_de_fundo *, pedido_de_fundo *);
    int fd;
    funcao_leitura ler;
    char *p;            // onde a leitura poe os bytes
    const char *origem; // de onde a escrita os tira
    std::size_t n;
    // A resposta.
    ssize_t feitos;
    int erro;
};

constexpr unsigned MAX_NA_FILA = MAX_ESCRITAS_NA_FILA;

struct fila_de_fundo {
    pedido_de_fundo pedidos[MAX_NA_FILA];
    unsigned postos;    // de quem chama
    unsigned feitos;    // da linha, sob a trava
    unsigned esperados; // de quem chama
    int falhou;         // o erro da primeira escrita que falhou, ate a fila esvaziar
};

inline pedido_de_fundo *vaga(fila_de_fundo *f) {
    assert(f->postos - f->esperados < MAX_NA_FILA);
    return &f->pedidos[f->postos % MAX_NA_FILA];
}

inline void fazer_proximo(fila_de_fundo *f) {
    pedido_de_fundo *p = &f->pedidos[f->feitos % MAX_NA_FILA];
    p->fazer(f, p);
}

// O pedido mais antigo, ja feito, para quem o esperou. Com a fila vazia, a
// linha nao mexe mais nela ate o proximo pedido, e uma falha fica para tras.
inline const pedido_de_fundo *entregar_mais_antigo(fila_de_fundo *f) {
    assert(f->feitos != f->esperados);
    const pedido_de_fundo *p = &f->pedidos[f->esperados % MAX_NA_FILA];
    ++f->esperados;
    if (f->esperados == f->postos) {
        f->falhou = 0;
    }
    return p;
}

// Depois de uma escrita que falhou, as seguintes, ate a fila esvaziar, nao
// sao feitas: recebem o mesmo erro, e nada sai depois do que faltou.
inline void escrever_pedido(fila_de_fundo *f, pedido_de_fundo *p) {
    p->erro = f->falhou != 0 ? f->falhou : escrever_tudo(p->fd, p->origem, p->n);
    f->falhou = p->erro;
}

inline void ler_pedido(fila_de_fundo * /*f*/, pedido_de_fundo *p) {
    p->feitos = p->ler(p->fd, p->p, p->n);
    p->erro = p->feitos < 0 ? errno : 0;
}
