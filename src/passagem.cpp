#include "passagem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "eco.h"
#include "linhas.h"
#include "varredura.h"

namespace {

// O que a passagem leva de um bloco ao seguinte, alem do fluxo e da saida.
struct passagem {
    varredura v;
    correcao_linhas c;
    escondidos e;
};

// O que muda a cada linha fica em variaveis locais enquanto a passagem corta
// um trecho, e volta para as estruturas no fim dele.
struct corte {
    const char *dados;
    const marcas_bloco *m;
    bool com_nul;
    bool com_candidata;
    correcao_linhas c;
    char *destino;
    char *limite;
};

// Corrige e ecoa o pedaco; se ele toca um grupo candidato, procura nele a
// maior palavra, nos bytes ja ecoados (sem o CR de um CR LF). Devolve false
// se a escrita falhou.
inline bool tratar(corte *k, pedaco p, saida *s, escondidos *e, estatistica *est) {
    if (k->destino > k->limite) {
        s->usados = static_cast<std::size_t>(k->destino - s->dados);
        if (!descarregar_saida(s)) {
            return false;
        }
        k->destino = s->dados;
    }
    const std::size_t visiveis = corrigir_linha(p, k->dados, k->m, k->com_nul, &k->c, e);
    k->destino = ecoar(k->destino, k->dados, p, visiveis);
    if (k->com_candidata && precisa_examinar(p, k->m)) {
        examinar_maior(k->destino - visiveis, visiveis, est);
    }
    return true;
}

// Varre os bytes novos trecho a trecho e, depois de cada trecho, corta,
// corrige e ecoa as linhas que ele completa; no fim, o que sobrou sem '\n'
// e pode ser entregue. Devolve false se a escrita falhou.
bool cortar_linhas(fluxo *f, saida *s, passagem *ps, estatistica *est) {
    const marcas_bloco *m = &ps->v.marcas;
    corte k{f->dados,       m, m->com_nul, m->com_candidata, ps->c, s->dados + s->usados,
            s->dados + (TAM_SAIDA - MAX_ECO)};
    cursor_nl cursor{};
    bool ok = true;
    for (std::size_t ini = f->novos; ok && ini < f->fim;) {
        const std::size_t fim_trecho = (ini / TAM_TRECHO + 1) * TAM_TRECHO;
        const std::size_t fim = fim_trecho < f->fim ? fim_trecho : f->fim;
        varrer_trecho(&ps->v, f->dados, ini, fim, est->tam_maior_palavra);
        if (ini == f->novos) {
            cursor = iniciar_cursor(f, k.m, fim);
        } else {
            estender_cursor(&cursor, fim);
        }
        k.com_nul = k.m->com_nul;
        k.com_candidata = k.m->com_candidata;
        for (pedaco p = ler_linha(&cursor, k.dados, k.m); ok && p.tam > 0;
             p = ler_linha(&cursor, k.dados, k.m)) {
            ok = tratar(&k, p, s, &ps->e, est);
        }
        ini = fim;
    }
    if (f->fim > f->novos) {
        f->ini = cursor.ini;
    }
    for (pedaco p = ler_resto(f); ok && p.tam > 0; p = ler_resto(f)) {
        ok = tratar(&k, p, s, &ps->e, est);
    }
    ps->c = k.c;
    if (ok) {
        s->usados = static_cast<std::size_t>(k.destino - s->dados);
    }
    return ok;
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
        if (f->erro != 0) {
            // Tudo o que foi lido saiu no eco; o relatorio nao sai.
            descarregar_saida(s);
            std::fprintf(stderr, "estatistica: erro ao ler %s: %s\n", nome_arq,
                         std::strerror(f->erro));
            return 1;
        }
        if (f->fim_arquivo) {
            break;
        }
    }
    fechar_contagens(&ps.v.somas, &ps.c, &ps.e, est);
    calcular_media(est);
    return descarregar_saida(s) ? 0 : 1;
}

int analisar_texto(const char *nome_arq, estatistica *est, funcao_leitura ler, const nucleo *n) {
    const int fd = open(nome_arq, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "estatistica: nao foi possivel abrir %s: %s\n", nome_arq,
                     std::strerror(errno));
        return 1;
    }
    // Anexar o eco ao proprio texto.txt (estatistica >> texto.txt) faria o
    // programa ler o que acabou de escrever, sem fim, ate encher o disco. (Se
    // o arquivo abriu no descritor 1, a saida padrao estava fechada: as
    // escritas e que vao falhar.)
    struct stat entrada {};
    struct stat saida_padrao {};
    if (fd != STDOUT_FILENO && fstat(fd, &entrada) == 0 &&
        fstat(STDOUT_FILENO, &saida_padrao) == 0 && S_ISREG(saida_padrao.st_mode) &&
        entrada.st_dev == saida_padrao.st_dev && entrada.st_ino == saida_padrao.st_ino &&
        entrada.st_size > 0) {
        std::fprintf(stderr, "estatistica: %s e tambem a saida padrao\n", nome_arq);
        close(fd);
        return 1;
    }
    static fluxo f;
    static saida s;
    iniciar_fluxo(&f, fd, ler);
    iniciar_saida(&s, STDOUT_FILENO);
    const int status = percorrer(&f, &s, n != nullptr ? n : nucleo_escolhido(), nome_arq, est);
    close(fd);
    return status;
}
