#include "passagem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "leitor.h"
#include "saida.h"
#include "varredura.h"

// O numero do eco: de 0 a 298, seguido de um espaco. Devolve quantos bytes escreveu.
static std::size_t escrever_numero(int num_lidos, char *p) {
    char *const inicio = p;
    if (num_lidos >= 100) {
        *p++ = static_cast<char>('0' + num_lidos / 100);
    }
    if (num_lidos >= 10) {
        *p++ = static_cast<char>('0' + num_lidos / 10 % 10);
    }
    *p++ = static_cast<char>('0' + num_lidos % 10);
    *p++ = ' ';
    return static_cast<std::size_t>(p - inicio);
}

// Um eco: "%d %s" do numero e da linha ate o primeiro NUL, sem '\n' a mais.
constexpr std::size_t MAX_ECO = 4 + MAX_PEDACO;

static int percorrer(fluxo *f, saida *s, const char *nome_arq, estatistica *est) {
    const char *linha = nullptr;
    int num_lidos = 0;
    while ((num_lidos = proxima_linha(f, &linha)) >= 0) {
        ++est->num_linhas;
        const std::size_t visiveis =
            processar_linha_rapida(linha, static_cast<std::size_t>(num_lidos) + 1, est);
        char *eco = reservar_saida(s, MAX_ECO);
        if (eco == nullptr) {
            return 1; // parar ja: nao adianta varrer o resto sem poder ecoar
        }
        const std::size_t prefixo = escrever_numero(num_lidos, eco);
        std::memcpy(eco + prefixo, linha, visiveis);
        s->usados += prefixo + visiveis;
    }
    if (f->erro != 0) {
        // As linhas ja entregues ficam na saida; o relatorio nao sai.
        descarregar_saida(s);
        std::fprintf(stderr, "estatistica: erro ao ler %s: %s\n", nome_arq, std::strerror(f->erro));
        return 1;
    }
    calcular_media(est);
    return descarregar_saida(s) ? 0 : 1;
}

int analisar_texto(const char *nome_arq, estatistica *est, funcao_leitura ler) {
    const int fd = open(nome_arq, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "estatistica: nao foi possivel abrir %s: %s\n", nome_arq,
                     std::strerror(errno));
        return 1;
    }
    // Grandes demais para a pilha; uma passagem por vez.
    static fluxo f;
    static saida s;
    iniciar_fluxo(&f, fd, ler);
    iniciar_saida(&s, STDOUT_FILENO);
    const int status = percorrer(&f, &s, nome_arq, est);
    close(fd);
    return status;
}
