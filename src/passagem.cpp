#include "passagem.h"

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bits.h"
#include "4_eco.h"
#include "3_linhas.h"
#include "plataforma/plataforma.h"
#include "2_varredura.h"

namespace {

// Passado este ponto do buffer de saida, um eco pode nao caber.
constexpr std::size_t LIMITE_SAIDA = TAM_SAIDA - MAX_ECO;

// O que a passagem leva de um bloco ao seguinte, alem do fluxo e da saida.
struct passagem {
    varredura v;
    correcao_linhas c;
    escondidos e;
};

// Corrige e ecoa o pedaco em destino e devolve o fim do eco, ou nullptr se
// a escrita falhou; se o pedaco toca um grupo candidato, procura nele a
// maior palavra, nos bytes ja ecoados (sem o CR de um CR LF). A correcao e o
// fim do eco vem de variaveis locais de quem corta, e o pedaco vem por
// valor, para ficar tudo nos registradores.
// cppcheck-suppress passedByValue
inline char *tratar(pedaco p, const char *dados, const marcas_bloco *m, bool com_nul,
                    bool com_candidata, correcao_linhas *c, char *destino, saida *s, escondidos *e,
                    funcao_descontar descontar, estatistica *est) {
    if (destino > s->dados + LIMITE_SAIDA) {
        s->usados = static_cast<std::size_t>(destino - s->dados);
        if (!descarregar_saida(s)) {
            return nullptr;
        }
        destino = s->dados;
    }
    const std::size_t visiveis = corrigir_linha(p, dados, m, com_nul, c, e, descontar);
    destino = ecoar(destino, dados, p, visiveis);
    if (com_candidata && precisa_examinar(p, m)) {
        examinar_maior(destino - visiveis, visiveis, est);
    }
    return destino;
}

// As linhas comuns, quase todo texto: terminadas em '\n', menores que um
// pedaco, num trecho sem NUL, e nao logo depois de um corte. So precisam ser
// contadas e ecoadas, e este laco curto faz so isso, com o cursor e a
// correcao em copias locais, que ficam nos registradores; num trecho com
// grupo candidato (examinar), cada linha que toca um deles ainda e
// examinada. Para no primeiro pedaco que nao e comum, ou quando o buffer de
// saida enche, e o deixa em *sobra (tam 0 se os '\n' acabaram).
template <std::size_t fixos, bool examinar>
char *ecoar_comuns(cursor_nl *cursor, const char *dados, const marcas_bloco *m,
                   correcao_linhas *c, char *destino, const char *limite, estatistica *est,
                   pedaco *sobra) {
    // O cursor em variaveis soltas, e as contas das linhas comuns feitas de
    // uma vez no fim: dentro do laco fica so o que cada linha precisa.
    // Nenhum pedaco cortado esta pela metade aqui: o anterior era comum.
    assert(cursor->pendente == SEM_PENDENTE);
    std::size_t ini = cursor->ini;
    std::size_t grupo = cursor->grupo;
    std::uint64_t resto = cursor->resto;
    const std::size_t ultimo = cursor->ultimo_grupo;
    const std::size_t inicio = ini;
    std::size_t linhas = 0;
    std::size_t crs = 0;
    for (;;) {
        while (resto == 0 && grupo != ultimo) {
            ++grupo;
            resto = m->de[grupo].nl;
        }
        if (resto == 0) {
            break;
        }
        const std::size_t nl = grupo * BYTES_POR_MARCA + zeros_a_direita(resto);
        const std::size_t cr = nl > ini && dados[nl - 1] == '\r' ? 1 : 0;
        const std::size_t texto = nl - ini - cr;
        if (texto >= MAX_PEDACO || destino > limite) {
            break; // um corte ou o buffer cheio: o caminho geral cuida
        }
        resto &= resto - 1;
        const pedaco p{ini, texto + 1, cr, true};
        destino = ecoar<fixos>(destino, dados, p, p.tam);
        if (examinar && precisa_examinar(p, m)) {
            examinar_maior(destino - p.tam, p.tam, est);
        }
        ++linhas;
        crs += cr;
        ini = nl + 1;
        // Linhas vazias seguidas (as marcas mostram '\n' colados) saem de
        // uma vez, se nenhuma precisa ser examinada (o '\n' sozinho e uma
        // palavra de um byte).
        const std::size_t bit = ini % BYTES_POR_MARCA;
        if (!examinar && texto == 0 && cr == 0 && bit != 0 && (resto >> bit & 1U) != 0) {
            const auto vazias = static_cast<std::size_t>(zeros_a_direita(~(resto >> bit)));
            resto &= ~(bits_a_partir(bit) & (bits_a_partir(bit + vazias) ^ ~std::uint64_t{0}));
            ini += vazias;
            linhas += vazias;
            destino = ecoar_vazias(destino, vazias);
        }
    }
    cursor->ini = ini;
    cursor->grupo = grupo;
    cursor->resto = resto;
    corrigir_comuns(c, linhas, ini - inicio, crs);
    *sobra = ler_linha(cursor, dados, m);
    return destino;
}

// O laco das linhas comuns com a copia fixa da largura tipica do trecho.
template <bool examinar>
char *ecoar_comuns_na_largura(std::size_t largura, cursor_nl *cursor, const char *dados,
                              const marcas_bloco *m, correcao_linhas *c, char *destino,
                              const char *limite, estatistica *est, pedaco *sobra) {
    if (largura <= 16) {
        return ecoar_comuns<16, examinar>(cursor, dados, m, c, destino, limite, est, sobra);
    }
    if (largura <= 32) {
        return ecoar_comuns<32, examinar>(cursor, dados, m, c, destino, limite, est, sobra);
    }
    if (largura <= 64) {
        return ecoar_comuns<64, examinar>(cursor, dados, m, c, destino, limite, est, sobra);
    }
    if (largura <= 128) {
        return ecoar_comuns<128, examinar>(cursor, dados, m, c, destino, limite, est, sobra);
    }
    return ecoar_comuns<256, examinar>(cursor, dados, m, c, destino, limite, est, sobra);
}

// Quantos bytes copiar sempre no eco das linhas do trecho [ini, fim): uma
// vez e meia o tamanho medio delas, para que quase todas caibam.
std::size_t largura_tipica(const marcas_bloco *m, std::size_t ini, std::size_t fim) {
    std::size_t linhas = 1;
    for (std::size_t k = ini / BYTES_POR_MARCA; k * BYTES_POR_MARCA < fim; ++k) {
        linhas += contar_bits(m->de[k].nl);
    }
    return (fim - ini) * 3 / 2 / linhas;
}

// Varre os bytes novos trecho a trecho e, depois de cada trecho, corta,
// corrige e ecoa as linhas que ele completa; no fim, o que sobrou sem '\n'
// e pode ser entregue. Devolve false se a escrita falhou.
bool cortar_linhas(fluxo *f, saida *s, passagem *ps, estatistica *est) {
    const char *dados = f->dados;
    const marcas_bloco *m = &ps->v.marcas;
    correcao_linhas c = ps->c;
    char *destino = s->dados + s->usados;
    cursor_nl cursor{};
    for (std::size_t ini = f->novos; destino != nullptr && ini < f->fim;) {
        const std::size_t fim_trecho = (ini / TAM_TRECHO + 1) * TAM_TRECHO;
        const std::size_t fim = fim_trecho < f->fim ? fim_trecho : f->fim;
        varrer_trecho(&ps->v, dados, ini, fim, est->tam_maior_palavra);
        if (ini == f->novos) {
            cursor = iniciar_cursor(f, m, fim);
        } else {
            estender_cursor(&cursor, fim);
        }
        const bool com_nul = m->com_nul;
        const bool com_candidata = m->com_candidata;
        const std::size_t largura = largura_tipica(m, ini, fim);
        pedaco p = ler_linha(&cursor, dados, m);
        while (destino != nullptr && p.tam > 0) {
            destino = tratar(p, dados, m, com_nul, com_candidata, &c, destino, s, &ps->e,
                             ps->v.n->descontar, est);
            if (destino != nullptr && !com_nul && !c.depois_de_corte) {
                // O buffer que o eco enche troca a cada descarga.
                const char *const limite = s->dados + LIMITE_SAIDA;
                destino = com_candidata
                              ? ecoar_comuns_na_largura<true>(largura, &cursor, dados, m, &c,
                                                              destino, limite, est, &p)
                              : ecoar_comuns_na_largura<false>(largura, &cursor, dados, m, &c,
                                                               destino, limite, est, &p);
            } else {
                p = ler_linha(&cursor, dados, m);
            }
        }
        ini = fim;
    }
    if (f->fim > f->novos) {
        devolver_cursor(f, &cursor);
    }
    for (pedaco p = ler_resto(f); destino != nullptr && p.tam > 0; p = ler_resto(f)) {
        destino = tratar(p, dados, m, m->com_nul, m->com_candidata, &c, destino, s, &ps->e,
                         ps->v.n->descontar, est);
    }
    ps->c = c;
    if (destino == nullptr) {
        return false;
    }
    s->usados = static_cast<std::size_t>(destino - s->dados);
    return true;
}

} // namespace

int percorrer(fluxo *f, saida *s, const nucleo *n, const char *nome_arq, estatistica *est) {
    // Grande demais para a pilha; uma passagem por vez.
    static passagem ps;
    iniciar_varredura(&ps.v, n);
    ps.c = correcao_linhas{};
    ps.e = escondidos{};
    for (;;) {
        const std::size_t deslocados = encher(f);
        mover_marcas(&ps.v, f, deslocados);
        if (!cortar_linhas(f, s, &ps, est)) {
            return 1; // parar ja: nao adianta ler o resto sem poder ecoar
        }
        if (f->erro != 0 || f->fim_arquivo) {
            break;
        }
    }
    fechar_contagens(&ps.v.somas, &ps.c, &ps.e, est);
    calcular_media(est);
    if (f->erro != 0) {
        // Tudo o que foi lido saiu no eco e foi contado; o relatorio nao sai.
        terminar_saida(s);
        std::fprintf(stderr, "estatistica: erro ao ler %s: %s\n", nome_arq,
                     std::strerror(f->erro));
        return 1;
    }
    return terminar_saida(s) ? 0 : 1;
}

int analisar_texto(const char *nome_arq, estatistica *est, funcao_leitura ler, const nucleo *n) {
    const int fd = abrir_leitura(nome_arq);
    if (fd < 0) {
        std::fprintf(stderr, "estatistica: nao foi possivel abrir %s: %s\n", nome_arq,
                     std::strerror(errno));
        return 1;
    }
    // Anexar o eco ao proprio texto.txt (estatistica >> texto.txt) faria o
    // programa ler o que acabou de escrever, sem fim, ate encher o disco.
    if (saida_padrao_no_arquivo(fd)) {
        std::fprintf(stderr, "estatistica: %s e tambem a saida padrao\n", nome_arq);
        fechar(fd);
        return 1;
    }
    static fluxo f;
    static saida s;
    iniciar_fluxo(&f, fd, ler);
    iniciar_saida(&s, SAIDA_PADRAO);
    const int status = percorrer(&f, &s, n != nullptr ? n : nucleo_escolhido(), nome_arq, est);
    fechar(fd);
    return status;
}
