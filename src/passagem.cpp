#include "passagem.h"

#include <atomic>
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
    // O recorde que o eco ja achou, para a varredura que corre adiante.
    std::atomic<std::int64_t> dica_recorde;
    // Os blocos chegam varridos do leitor, que os varre na linha da leitura;
    // se nao, cada trecho e varrido aqui, logo antes do eco.
    bool varridos_no_leitor;
};

// Ecoa trecho a trecho as linhas que cada trecho completa (varrendo antes o
// trecho, se o leitor nao o varreu); no fim, o que sobrou sem '\n' e pode ser
// entregue. Devolve false se a escrita falhou.
bool passar_bloco(const bloco_lido *b, passagem *ps, saida *s, estatistica *est) {
    const marcas_bloco *m = marcas_do_bloco(&ps->v, b);
    if (!ps->varridos_no_leitor) {
        comecar_bloco(&ps->v, b);
        receber_sobra(&ps->v, b);
    }
    receber_bloco(&ps->l, b, m);
    for (std::size_t ini = b->novos; ini < b->fim;) {
        const std::size_t fim =
            ps->varridos_no_leitor ? fim_do_trecho(ini, b->fim) : varrer_trecho(&ps->v, b, ini);
        estender_linhas(&ps->l, fim);
        if (!ecoar_trecho(&ps->l, b, m, ini, fim, s, est)) {
            return false;
        }
        ps->dica_recorde.store(est->tam_maior_palavra, std::memory_order_relaxed);
        ini = fim;
    }
    const bool ok = ecoar_resto(&ps->l, b, m, s, est);
    descontar_escondidos(&ps->l);
    return ok;
}

// Grandes demais para a pilha; uma passagem por vez. Fora das funcoes, com
// o valor inicial ja na carga: os atomicos dentro deles nao pedem a trava
// que um static de funcao poria em volta da primeira chamada.
constinit passagem a_passagem{};
constinit fluxo o_fluxo{};

} // namespace

int percorrer(fluxo *f, saida *s, const nucleo *n, const char *nome_arq, estatistica *est) {
    passagem &ps = a_passagem;
    ps.dica_recorde.store(est->tam_maior_palavra, std::memory_order_relaxed);
    iniciar_varredura(&ps.v, n, &ps.dica_recorde);
    iniciar_linhas(&ps.l, &ps.e, n->contar_marcados);
    // Varrer na linha da leitura so compensa se ha um processador para cada
    // linha ocupada: com a escrita de fundo (e, num pipe, quem le), quatro;
    // sem ela, dois. Com menos, a varredura la so disputa o processador com
    // a escrita, e custa mais que aqui, trecho a trecho antes do eco (as
    // marcas mudam de cache).
    ps.varridos_no_leitor = processadores_disponiveis() >= (escreve_no_fundo(s) ? 4U : 2U);
    if (ps.varridos_no_leitor) {
        preparar_blocos(f, preparo_da_varredura(&ps.v));
    }
    bloco_lido b{};
    do {
        b = encher(f);
        if (!passar_bloco(&b, &ps, s, est)) {
            soltar_fluxo(f);
            return 1; // parar ja: nao adianta ler o resto sem poder ecoar
        }
    } while (!b.acabou);
    const somas_bloco somas = somas_da_varredura(&ps.v);
    fechar_contagens(&somas, &ps.l, est);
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
    fluxo &f = o_fluxo;
    iniciar_fluxo(&f, fd, ler);
    const int status = percorrer(&f, s, n != nullptr ? n : nucleo_escolhido(), nome_arq, est);
    fechar(fd);
    return status;
}
