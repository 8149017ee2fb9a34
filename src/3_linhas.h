// Etapa 3, as linhas: corta do buffer, pelas marcas da varredura, os
// pedacos que o programa entrega, um por linha.
//
// Consome: os bytes de cada bloco_lido e as marcas da varredura (so le).
// Produz: pedacos, um de cada vez; e, no fim, as contagens do registro
//   (fechar_contagens), das somas cruas da varredura e das correcoes que so
//   daqui se veem.
// Dono de: linhas e escondidos; das contagens de linhas.
//
// Aqui, e so aqui, estao as regras do corte:
// - um pedaco termina no '\n', que vai junto, ou aos MAX_PEDACO bytes, e o
//   resto da linha vira o pedaco seguinte;
// - o CR logo antes de um '\n' nao e entregue: o pedaco so diz que o seu
//   ultimo byte e um '\n' (no buffer, ali esta o CR);
// - um NUL esconde o resto do pedaco da varredura e do eco, e o que a regra
//   do bloco contou ali e descontado;
// - depois de um corte, o byte seguinte comeca uma palavra nova, que a
//   regra do bloco viu como continuacao.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "1_leitor.h"
#include "bits.h"
#include "estatistica.h"
#include "nucleos/nucleos.h"
#include "separadores.h"

// Um pedaco entregue: dados[ini, ini + tam) como o programa o mostra, o
// tamanho que o eco numera. Se com_nl, o ultimo deles e um '\n' (e, se cr,
// no buffer ali esta o CR de um CR LF, com o '\n' logo depois). visiveis:
// os bytes antes do primeiro NUL, os que a varredura e o eco veem.
struct pedaco {
    std::size_t ini;
    std::size_t tam;
    std::size_t visiveis;
    bool cr;
    bool com_nl;
};

// O fim dos bytes do buffer que o pedaco consumiu, o CR LF inteiro incluido.
inline std::size_t fim_bruto(pedaco p) {
    return p.ini + p.tam + (p.cr ? 1 : 0);
}

// O que a regra do bloco contou nos trechos que um NUL escondeu, e que
// fechar_contagens desconta. Os bytes escondidos esperam, grupo a grupo,
// numa lista, e o nucleo os conta de uma vez (descontar_escondidos), com o
// custo de um grupo e nao de cada sinal.
constexpr std::size_t MAX_GRUPOS_ESCONDIDOS = 256;
struct escondidos {
    contagem_marcada contagem;
    grupo_marcado lista[MAX_GRUPOS_ESCONDIDOS];
    std::size_t n;
    funcao_contar_marcados contar;
};

constexpr std::size_t SEM_PENDENTE = ~std::size_t{0};

// Onde a procura do proximo '\n' marcado esta.
struct cursor_nl {
    std::size_t ini; // proximo byte a entregar
    std::size_t grupo;
    std::size_t ultimo_grupo; // o ultimo ja varrido
    std::uint64_t resto;      // '\n' do grupo ainda nao vistos
    std::size_t pendente;     // '\n' de uma linha longa ja achado, ou SEM_PENDENTE
};

// O estado da etapa. Quem corta as linhas de um trecho faz dele uma copia
// local e a devolve no fim; no laco das linhas comuns, o lote (abaixo) e
// que fica nos registradores.
struct linhas {
    // O bloco atual e as suas marcas.
    const char *dados;
    const marcas_bloco *m;
    bool com_nul;  // o do ultimo trecho varrido
    bool comecado; // o cursor ja leu as marcas deste bloco
    cursor_nl c;

    // As contas.
    std::uint64_t num_linhas;
    std::uint64_t visiveis; // bytes que a varredura e o eco veem, '\n' incluido
    std::uint64_t inicios_de_corte;
    bool depois_de_corte; // o pedaco anterior foi cortado aos MAX_PEDACO bytes
    char ultimo;          // e este foi seu ultimo byte
    escondidos *esc;
};

// contar: a contagem dos bytes escondidos, a do nucleo da varredura.
void iniciar_linhas(linhas *l, escondidos *e, funcao_contar_marcados contar);

// Um bloco novo chegou do leitor: o cursor anda com os bytes e espera a
// varredura dos novos.
void receber_bloco(linhas *l, const bloco_lido *b, const marcas_bloco *m);

// A varredura chegou ate 'varridos' (o fim de um trecho): o cursor pode ir
// ate ali.
inline void estender_linhas(linhas *l, std::size_t varridos) {
    cursor_nl &c = l->c;
    l->com_nul = trecho_de(l->m, varridos).com_nul;
    if (!l->comecado) {
        l->comecado = true;
        c.resto = l->m->de[c.grupo].nl & bits_a_partir(c.ini % BYTES_POR_MARCA);
    }
    if (varridos > c.grupo * BYTES_POR_MARCA) {
        c.ultimo_grupo = (varridos - 1) / BYTES_POR_MARCA;
    }
}

// Conta os bytes escondidos da lista, pelo nucleo, e a esvazia.
inline void contar_escondidos(const char *dados, const marcas_bloco *m, escondidos *e) {
    e->contar(dados, m, e->lista, e->n, &e->contagem);
    e->n = 0;
}

// Poe na lista os bytes marcados do grupo g, escondidos por um NUL; com a
// lista cheia, conta antes os que ja estavam nela.
inline void esconder(const char *dados, const marcas_bloco *m, escondidos *e, std::size_t g,
                     std::uint64_t bits) {
    if (e->n == MAX_GRUPOS_ESCONDIDOS) {
        contar_escondidos(dados, m, e);
    }
    assert(e->n < MAX_GRUPOS_ESCONDIDOS);
    e->lista[e->n++] = {g, bits};
}

// Se ha um NUL em dados[ini, fim_texto), poe em e os bytes dele ate fim, que
// a regra do bloco contou, e devolve a posicao dele; se nao, fim_texto.
std::size_t descontar_nul(const char *dados, const marcas_bloco *m, std::size_t ini,
                          std::size_t fim_texto, std::size_t fim, escondidos *e);

// Conta o que os NULs esconderam ate aqui. Antes que o leitor reuse o buffer
// do bloco e as marcas mudem: depois do ultimo pedaco de cada bloco.
void descontar_escondidos(linhas *l);

namespace linhas_detalhe {

// O pedaco de a ate o '\n' em nl: a linha inteira, sem o CR de um CR LF
// (cr 1, pela marca do '\n'), ou o seu primeiro corte, se ela passa de um
// pedaco.
inline pedaco ate_o_nl(std::size_t a, std::size_t nl, std::size_t cr) {
    // Um corte nunca acaba no CR de um CR LF: o resto do pedaco, o CR
    // incluido, seria menor que um pedaco, e nao haveria corte.
    assert(cr == 0 || nl > a);
    const std::size_t texto = nl - a - cr;
    if (texto < MAX_PEDACO) {
        return {a, texto + 1, texto + 1, cr != 0, true};
    }
    return {a, MAX_PEDACO, MAX_PEDACO, false, false};
}

// O '\n' em nl e de um CR LF? 1 ou 0.
inline std::size_t cr_antes(const marcas_bloco *m, std::size_t nl) {
    return (m->de[nl / BYTES_POR_MARCA].crlf >> (nl % BYTES_POR_MARCA)) & 1U;
}

// Acha em *nl o proximo '\n' marcado ja varrido; false se nao ha.
inline bool proximo_nl(cursor_nl *c, const marcas_bloco *m, std::size_t *nl) {
    while (c->resto == 0) {
        if (c->grupo == c->ultimo_grupo) {
            return false;
        }
        ++c->grupo;
        c->resto = m->de[c->grupo].nl;
    }
    *nl = c->grupo * BYTES_POR_MARCA + zeros_a_direita(c->resto);
    return true;
}

// Os bytes visiveis do pedaco p: ate o seu NUL, se ha, e o que ele esconde
// vai para a lista.
inline std::size_t visiveis_do_pedaco(const char *dados, const marcas_bloco *m, pedaco p,
                                      escondidos *e) {
    // O NUL so pode estar no texto: o '\n' e o CR de um CR LF nao sao NUL.
    const std::size_t fim_texto = p.ini + p.tam - (p.com_nl ? 1 : 0);
    const std::size_t nul = descontar_nul(dados, m, p.ini, fim_texto, fim_bruto(p), e);
    return nul < fim_texto ? nul - p.ini : p.tam;
}

// Conta o pedaco e corrige o que a regra do bloco nao podia saber dele.
inline pedaco corrigir(linhas *l, pedaco p) {
    ++l->num_linhas;
    if (l->com_nul || l->depois_de_corte || !p.com_nl) {
        if (l->com_nul) {
            p.visiveis = visiveis_do_pedaco(l->dados, l->m, p, l->esc);
        }
        if (l->depois_de_corte) {
            const bool continuava = !e_separador(l->ultimo) && l->ultimo != '\n';
            l->inicios_de_corte += static_cast<std::uint64_t>(
                continuava && p.visiveis > 0 && !e_separador(l->dados[p.ini]));
        }
        l->depois_de_corte = !p.com_nl;
        l->ultimo = l->dados[p.ini + p.tam - 1];
    }
    l->visiveis += p.visiveis;
    return p;
}

} // namespace linhas_detalhe

// O proximo pedaco que termina num '\n' ja varrido, ou o corte de uma linha
// que tem um; tam 0 se nao ha '\n' adiante.
inline pedaco proxima_linha(linhas *l) {
    cursor_nl &c = l->c;
    std::size_t nl = c.pendente;
    if (nl == SEM_PENDENTE) {
        if (!linhas_detalhe::proximo_nl(&c, l->m, &nl)) {
            return {0, 0, 0, false, false};
        }
        c.resto &= c.resto - 1;
    }
    const pedaco p = linhas_detalhe::ate_o_nl(c.ini, nl, linhas_detalhe::cr_antes(l->m, nl));
    if (p.com_nl) {
        c.ini = nl + 1;
        c.pendente = SEM_PENDENTE;
    } else {
        c.ini += p.tam;
        c.pendente = nl;
    }
    return linhas_detalhe::corrigir(l, p);
}

// As linhas comuns, quase todo texto: terminadas em '\n', menores que um
// pedaco e fora de qualquer corte. Nada ha a corrigir nelas alem do NUL: um
// lote so as corta e conta, com o cursor e as contas numa copia local, e
// fechar_lote as soma no estado. Um lote anda grupo a grupo de 64 bytes
// (grupo_com_linhas), e em cada um, linha a linha (primeira_comum e
// seguinte_no_grupo), com os '\n' e os CR LF do grupo nos registradores. So
// se abre um lote quando linhas_comuns da true.
//
// Com NUL no buffer (o lote com_nul), cada linha ainda procura o seu: a
// primeira do grupo pelos grupos que ela toca, as seguintes na mascara do
// grupo, e o que ele esconde vai para a lista de escondidos (nul_do_lote).
struct lote_comuns {
    cursor_nl c;
    std::uint64_t crlf; // os CR LF do grupo do cursor
    std::uint64_t linhas;
    std::uint64_t visiveis;
};

inline bool linhas_comuns(const linhas *l) {
    return !l->depois_de_corte;
}

// Ha NUL no buffer ate o ultimo trecho varrido: o lote tem de ser o com_nul.
inline bool comuns_com_nul(const linhas *l) {
    return l->com_nul;
}

// O que o lote com_nul usa para esconder o que um NUL esconde, fora do lote:
// no laco, o lote fica so nos registradores.
struct nul_do_lote {
    const char *dados;
    const marcas_bloco *m;
    escondidos *esc;
};

inline nul_do_lote abrir_nul_do_lote(const linhas *l) {
    return {l->dados, l->m, l->esc};
}

inline lote_comuns abrir_lote(const linhas *l) {
    assert(linhas_comuns(l) && l->c.pendente == SEM_PENDENTE);
    return {l->c, 0, 0, 0};
}

inline void fechar_lote(linhas *l, const lote_comuns *k) {
    l->c = k->c;
    l->num_linhas += k->linhas;
    l->visiveis += k->visiveis;
}

// O grupo do cursor, ou o proximo ja varrido, com algum '\n' ainda nao
// entregue; false se nao ha.
inline bool grupo_com_linhas(lote_comuns *k, const marcas_bloco *m) {
    std::size_t nl = 0;
    if (!linhas_detalhe::proximo_nl(&k->c, m, &nl)) {
        return false;
    }
    k->crlf = m->de[k->c.grupo].crlf;
    return true;
}

// Entrega em p a linha q do lote, que acaba no '\n' em nl, e a conta.
inline void entregar_comum(lote_comuns *k, std::size_t nl, pedaco q, pedaco *p) {
    k->c.resto &= k->c.resto - 1;
    k->c.ini = nl + 1;
    ++k->linhas;
    k->visiveis += q.tam;
    *p = q;
}

// A primeira linha comum do grupo que grupo_com_linhas achou, que pode ter
// comecado em grupos antes dele: true e o pedaco dela, ou false, sem
// entregar nada, se ela passa de um pedaco.
inline bool primeira_comum(lote_comuns *k, pedaco *p) {
    assert(k->c.resto != 0);
    const unsigned bit = zeros_a_direita(k->c.resto);
    const std::size_t nl = k->c.grupo * BYTES_POR_MARCA + bit;
    const pedaco q = linhas_detalhe::ate_o_nl(k->c.ini, nl, (k->crlf >> bit) & 1U);
    if (!q.com_nl) {
        return false;
    }
    entregar_comum(k, nl, q, p);
    return true;
}

// As seguintes do mesmo grupo: comecam depois de um '\n' dele e acabam nele,
// e sao sempre comuns, sem conferir o corte. false quando o grupo acabou.
// sem_crlf: o grupo nao tem CR LF (grupo_sem_crlf), e o CR nem e olhado.
template <bool sem_crlf>
inline bool seguinte_no_grupo(lote_comuns *k, pedaco *p) {
    static_assert(BYTES_POR_MARCA <= MAX_PEDACO, "uma linha dentro de um grupo nunca e cortada");
    if (k->c.resto == 0) {
        return false;
    }
    assert(!sem_crlf || k->crlf == 0);
    const auto bit = static_cast<std::size_t>(zeros_a_direita(k->c.resto));
    const std::size_t nl = k->c.grupo * BYTES_POR_MARCA + bit;
    assert(k->c.ini / BYTES_POR_MARCA == k->c.grupo && k->c.ini <= nl);
    const std::size_t cr = sem_crlf ? 0 : (k->crlf >> bit) & 1U;
    const std::size_t tam = nl + 1 - k->c.ini - cr;
    entregar_comum(k, nl, {k->c.ini, tam, tam, cr != 0, true}, p);
    return true;
}

// O mesmo no lote com_nul: a linha entregue ja diz o que o seu NUL esconde,
// e as contas do lote so somam o que ela mostra.
inline bool primeira_comum_nul(lote_comuns *k, const nul_do_lote &z, pedaco *p) {
    if (!primeira_comum(k, p)) {
        return false;
    }
    p->visiveis = linhas_detalhe::visiveis_do_pedaco(z.dados, z.m, *p, z.esc);
    k->visiveis -= p->tam - p->visiveis;
    return true;
}

template <bool sem_crlf>
inline bool seguinte_no_grupo_nul(lote_comuns *k, const nul_do_lote &z, pedaco *p) {
    if (!seguinte_no_grupo<sem_crlf>(k, p)) {
        return false;
    }
    // A linha inteira esta no grupo: o NUL dela, se ha, esta na mascara.
    const std::size_t nl = k->c.ini - 1;
    const std::size_t g = k->c.grupo;
    const std::size_t de = p->ini % BYTES_POR_MARCA;
    const std::uint64_t nuls = z.m->de[g].nul & bits_entre(de, nl % BYTES_POR_MARCA);
    if (nuls != 0) {
        const unsigned nul = zeros_a_direita(nuls);
        p->visiveis = nul - de;
        k->visiveis -= p->tam - p->visiveis;
        esconder(z.dados, z.m, z.esc, g, bits_entre(nul, nl % BYTES_POR_MARCA + 1));
    }
    return true;
}

inline bool grupo_sem_crlf(const lote_comuns *k) {
    return k->crlf == 0;
}

// Depois de uma linha comum: as linhas vazias ('\n' sozinho) que vem logo a
// seguir no mesmo grupo, entregues e contadas de uma vez; devolve quantas.
inline std::size_t vazias_seguidas(lote_comuns *k) {
    cursor_nl &c = k->c;
    const std::size_t bit = c.ini % BYTES_POR_MARCA;
    if (bit == 0 || (c.resto >> bit & 1U) == 0) {
        return 0;
    }
    const auto n = static_cast<std::size_t>(zeros_a_direita(~(c.resto >> bit)));
    c.resto &= ~bits_entre(bit, bit + n);
    c.ini += n;
    k->linhas += n;
    k->visiveis += n;
    return n;
}

// Depois do ultimo '\n' do bloco: um pedaco cheio assim que nenhum byte
// seguinte pode muda-lo (so um CR no fim ainda pode ser de um CR LF), ou,
// quando nada mais vira, o que sobrou. tam 0 se e preciso ler mais.
pedaco proxima_do_resto(linhas *l, const bloco_lido *b);

// No fim da passagem: as contagens do registro saem, uma vez, das somas da
// varredura e das correcoes.
void fechar_contagens(const somas_bloco *s, const linhas *l, estatistica *est);
