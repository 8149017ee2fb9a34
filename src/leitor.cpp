#include "leitor.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

void iniciar_fluxo(fluxo *f, int fd, funcao_leitura ler) {
    f->fd = fd;
    f->ler = ler != nullptr ? ler : read;
    f->erro = 0;
    f->fim_arquivo = false;
    f->cr_pendente = false;
    f->ini = 0;
    f->fim = 0;
    // A folga depois dos dados nunca e lida como texto, mas e lida pela
    // varredura vetorial: que seja sempre memoria inicializada.
    std::memset(f->dados, 0, sizeof f->dados);
}

std::size_t remover_cr(char *p, std::size_t n) {
    char *const fim = p + n;
    char *src = static_cast<char *>(std::memchr(p, '\r', n));
    if (src == nullptr) {
        return n;
    }
    char *dst = src;
    // Invariante: src aponta para um CR ou para o fim.
    while (src < fim) {
        if (src + 1 < fim && src[1] == '\n') {
            ++src; // o CR de um CR LF some; o '\n' e copiado abaixo
        } else {
            *dst++ = *src++;
        }
        char *prox =
            static_cast<char *>(std::memchr(src, '\r', static_cast<std::size_t>(fim - src)));
        if (prox == nullptr) {
            prox = fim;
        }
        const auto n_copia = static_cast<std::size_t>(prox - src);
        std::memmove(dst, src, n_copia);
        dst += n_copia;
        src = prox;
    }
    return static_cast<std::size_t>(dst - p);
}

// Move a sobra para o inicio e le mais um bloco depois dela. Devolve false
// num erro de leitura.
static bool encher(fluxo *f) {
    const std::size_t sobra = f->fim - f->ini;
    std::memmove(f->dados, f->dados + f->ini, sobra);
    f->ini = 0;
    f->fim = sobra;
    // O CR retido volta para a frente dos bytes novos, que decidem se ele fica.
    const std::size_t inicio_traducao = f->fim;
    if (f->cr_pendente) {
        f->dados[f->fim++] = '\r';
        f->cr_pendente = false;
    }
    ssize_t lidos = 0;
    do {
        lidos = f->ler(f->fd, f->dados + f->fim, TAM_BLOCO);
    } while (lidos < 0 && errno == EINTR);
    if (lidos < 0) {
        f->erro = errno;
        return false;
    }
    if (lidos == 0) {
        f->fim_arquivo = true; // um CR retido no fim do arquivo e um byte comum
        return true;
    }
    f->fim += static_cast<std::size_t>(lidos);
    f->fim = inicio_traducao + remover_cr(f->dados + inicio_traducao, f->fim - inicio_traducao);
    if (f->dados[f->fim - 1] == '\r') {
        f->cr_pendente = true;
        --f->fim;
    }
    return true;
}

int proxima_linha(fluxo *f, const char **linha) {
    for (;;) {
        const std::size_t disponivel = f->fim - f->ini;
        const char *inicio = f->dados + f->ini;
        const std::size_t limite = disponivel < MAX_PEDACO ? disponivel : MAX_PEDACO;
        const auto *nl = static_cast<const char *>(std::memchr(inicio, '\n', limite));
        std::size_t n = 0;
        if (nl != nullptr) {
            n = static_cast<std::size_t>(nl - inicio) + 1;
        } else if (disponivel >= MAX_PEDACO || (f->fim_arquivo && disponivel > 0)) {
            n = limite;
        } else if (f->fim_arquivo || f->erro != 0) {
            return -1;
        } else {
            if (!encher(f)) {
                return -1;
            }
            continue;
        }
        f->ini += n;
        *linha = inicio;
        return static_cast<int>(n) - 1;
    }
}

int ler_linha(fluxo *f, char *linha) {
    const char *pedaco = nullptr;
    const int num_lidos = proxima_linha(f, &pedaco);
    if (num_lidos < 0) {
        linha[0] = '\0';
        return -1;
    }
    const auto n = static_cast<std::size_t>(num_lidos) + 1;
    std::memcpy(linha, pedaco, n);
    linha[n] = '\0';
    return num_lidos;
}
