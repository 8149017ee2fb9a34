#include "passagem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "2_varredura.h"
#include "3_linhas.h"
#include "4_eco.h"
#include "plataforma/plataforma.h"

namespace {

// O que a passagem leva de um bloco ao seguinte, alem do fluxo e da saida.
struct passagem {
    varredura v;
    linhas l;
    escondidos e;
};

// Varre os bytes novos trecho a trecho e, depois de cada trecho, ecoa as
// linhas que ele completa, enquanto seus bytes e marcas ainda estao no
// cache mais proximo; no fim, o que sobrou sem '\n' e pode ser entregue.
// Devolve false se a escrita falhou.
bool passar_bloco(const bloco_lido *b, passagem *ps, saida *s, estatistica *est) {
    const marcas_bloco *m = &ps->v.marcas;
    mover_marcas(&ps->v, b);
    receber_bloco(&ps->l, b, m);
    for (std::size_t ini = b->novos; ini < b->fim;) {
        const std::size_t fim_trecho = (ini / TAM_TRECHO + 1) * TAM_TRECHO;
        const std::size_t fim = fim_trecho < b->fim ? fim_trecho : b->fim;
        varrer_trecho(&ps->v, b->dados, ini, fim, est->tam_maior_palavra);
        estender_linhas(&ps->l, fim);
        if (!ecoar_trecho(&ps->l, b, m, ini, fim, s, est)) {
            return false;
        }
        ini = fim;
    }
    const bool ok = ecoar_resto(&ps->l, b, m, s, est);
    descontar_escondidos(&ps->l);
    return ok;
}

} // namespace

int percorrer(fluxo *f, saida *s, const nucleo *n, const char *nome_arq, estatistica *est) {
    // Grande demais para a pilha; uma passagem por vez.
    static passagem ps;
    iniciar_varredura(&ps.v, n);
    iniciar_linhas(&ps.l, &ps.e, n->contar_marcados);
    bloco_lido b{};
    do {
        b = encher(f);
        if (!passar_bloco(&b, &ps, s, est)) {
            soltar_fluxo(f);
            return 1; // parar ja: nao adianta ler o resto sem poder ecoar
        }
    } while (!b.acabou);
    fechar_contagens(&ps.v.somas, &ps.l, est);
    calcular_media(est);
    if (b.erro != 0) {
        // Tudo o que foi lido saiu no eco e foi contado; o relatorio nao sai.
        terminar_saida(s);
        std::fprintf(stderr, "estatistica: erro ao ler %s: %s\n", nome_arq,
                     std::strerror(b.erro));
        return 1;
    }
    return 0;
}

int analisar_texto(const char *nome_arq, estatistica *est, saida *s, funcao_leitura ler,
                   const nucleo *n) {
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
    iniciar_fluxo(&f, fd, ler);
    const int status = percorrer(&f, s, n != nullptr ? n : nucleo_escolhido(), nome_arq, est);
    fechar(fd);
    return status;
}
