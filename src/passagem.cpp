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

// As etapas que cada linha atravessa depois de cortada.
struct etapas {
    fluxo *f;
    saida *s;
    varredura *v;
    correcao_linhas *c;
    estatistica *est;
};

// Corrige, ecoa e, se o pedaco toca um grupo candidato, procura nele a
// maior palavra, nos bytes ja ecoados (sem o CR de um CR LF). Devolve false
// se a escrita falhou.
inline bool tratar(const etapas &e, const pedaco &p) {
    const marcas_bloco *m = &e.v->marcas;
    const std::size_t visiveis = corrigir_linha(p, e.f->dados, m, e.c, e.est);
    const char *eco = ecoar(e.s, e.f->dados, p, visiveis);
    if (eco == nullptr) {
        return false;
    }
    if (precisa_examinar(p, m)) {
        examinar_maior(eco, visiveis, e.est);
    }
    return true;
}

} // namespace

int percorrer(fluxo *f, saida *s, const nucleo *n, const char *nome_arq, estatistica *est) {
    // Grandes demais para a pilha; uma passagem por vez.
    static varredura v;
    static correcao_linhas c;
    iniciar_varredura(&v, n);
    iniciar_correcao(&c);
    const etapas e{f, s, &v, &c, est};
    pedaco p{};
    for (;;) {
        const std::size_t deslocados = encher(f);
        varrer_bloco(&v, f, deslocados, est->tam_maior_palavra);
        cursor_nl cursor{};
        iniciar_cursor(&cursor, f, &v.marcas);
        while (ler_linha(f, &cursor, &v.marcas, &p) > 0) {
            if (!tratar(e, p)) {
                return 1; // parar ja: nao adianta ler o resto sem poder ecoar
            }
        }
        while (ler_resto(f, &p) > 0) {
            if (!tratar(e, p)) {
                return 1;
            }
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
    fechar_contagens(&v.somas, &c, est);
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
