// A fila de uma linha de execucao de fundo e o jeito de usa-la, iguais em
// todo sistema: quem chama poe pedidos na vaga e conta postos; a linha os faz
// em ordem e conta feitos; quem chama espera cada um, na mesma ordem, e conta
// esperados. Com um pedido ja na fila enquanto outro e feito, a linha passa
// de um ao outro sem esperar que quem chama acorde: num pipe, a escrita nao
// para entre dois buffers. Cada sistema so da a sua linha_de_fundo (uma
// trava, uma condicao, a fila, com_linha e sincrona) e, para ela, travar,
// destravar, dormir (solta a trava ate acordar_todos), acordar_todos e
// criar_linha (roda trabalhar_na_fila numa linha nova; false se nao pode).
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
    bool so_depois_de_cheia; // a leitura, so se a anterior leu os n bytes dela
    depois_da_leitura depois;
    // A resposta.
    ssize_t feitos;
    int erro;
};

constexpr unsigned MAX_NA_FILA =
    MAX_ESCRITAS_NA_FILA > MAX_LEITURAS_NA_FILA ? MAX_ESCRITAS_NA_FILA : MAX_LEITURAS_NA_FILA;

struct fila_de_fundo {
    pedido_de_fundo pedidos[MAX_NA_FILA];
    unsigned postos;    // de quem chama
    unsigned feitos;    // da linha, sob a trava
    unsigned esperados; // de quem chama
    int falhou;         // o erro da primeira escrita que falhou, ate a fila esvaziar
    bool ultima_cheia;  // a ultima leitura feita leu os n bytes dela; so de quem faz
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

// Uma leitura que so vale depois de uma cheia poe os bytes onde a anterior,
// cheia, teria deixado o fim: depois de uma curta, de um erro ou do fim do
// arquivo, nao le nada.
inline void ler_pedido(fila_de_fundo *f, pedido_de_fundo *p) {
    if (p->so_depois_de_cheia && !f->ultima_cheia) {
        return; // feitos e erro ficam 0, como pedir_leitura os deixou
    }
    p->feitos = p->ler(p->fd, p->p, p->n);
    p->erro = p->feitos < 0 ? errno : 0;
    f->ultima_cheia = p->feitos == static_cast<ssize_t>(p->n);
    if (p->depois.fazer != nullptr) {
        p->depois.fazer(p->depois.contexto, p->feitos);
    }
}

// O corpo da linha de execucao: dorme ate haver pedido, faz, conta, acorda
// quem espera.
template <typename linha> [[noreturn]] void trabalhar_na_fila(linha *t) {
    travar(t);
    for (;;) {
        while (t->fila.feitos == t->fila.postos) {
            dormir(t);
        }
        destravar(t);
        fazer_proximo(&t->fila);
        travar(t);
        ++t->fila.feitos;
        acordar_todos(t);
    }
}

// Entrega o pedido ja posto na vaga da fila de t; sem linha de execucao, o
// faz ali mesmo.
template <typename linha> void comecar_pedido(linha *t) {
    if (!t->com_linha && !t->sincrona) {
        t->com_linha = criar_linha(t);
        t->sincrona = !t->com_linha;
    }
    if (t->sincrona) {
        fazer_proximo(&t->fila);
        ++t->fila.postos;
        ++t->fila.feitos;
        return;
    }
    travar(t);
    ++t->fila.postos;
    destravar(t);
    acordar_todos(t);
}

// Espera o pedido mais antigo e o devolve; nulo se nenhum havia.
template <typename linha> const pedido_de_fundo *esperar_pedido(linha *t) {
    fila_de_fundo &f = t->fila;
    if (f.esperados == f.postos) {
        return nullptr;
    }
    travar(t);
    while (f.feitos == f.esperados) {
        dormir(t);
    }
    const pedido_de_fundo *p = entregar_mais_antigo(&f);
    destravar(t);
    return p;
}

// A escrita e a leitura de fundo de plataforma.h, sobre as duas linhas do
// sistema.
template <typename linha> void pedir_escrita(linha *t, int fd, const char *p, std::size_t n) {
    *vaga(&t->fila) = {
        escrever_pedido, fd, nullptr, nullptr, p, n, false, {nullptr, nullptr}, 0, 0};
    comecar_pedido(t);
}

template <typename linha> int erro_da_escrita(linha *t) {
    const pedido_de_fundo *p = esperar_pedido(t);
    return p != nullptr ? p->erro : 0;
}

// p nao e const: a leitura escreve nele, pela linha de fundo.
template <typename linha>
void pedir_leitura(linha *t, funcao_leitura ler, int fd,
                   char *p, // NOLINT(readability-non-const-parameter)
                   std::size_t n, bool so_depois_de_cheia, depois_da_leitura depois) {
    *vaga(&t->fila) = {ler_pedido, fd, ler, p, nullptr, n, so_depois_de_cheia, depois, 0, 0};
    comecar_pedido(t);
}

template <typename linha> ssize_t resultado_da_leitura(linha *t, int *erro) {
    const pedido_de_fundo *p = esperar_pedido(t);
    assert(p != nullptr);
    *erro = p->erro;
    return p->feitos;
}
