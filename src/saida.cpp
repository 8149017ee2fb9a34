#include "saida.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

// Buffer de pipe que pedimos quando a saida e um pipe: com o padrao de 64 KiB,
// cada escrita de um bloco espera o leitor esvaziar o pipe, e o programa e o
// leitor se revezam em vez de trabalhar ao mesmo tempo. E so um pedido: se o
// sistema negar, ou o pipe ja for maior, nada muda.
constexpr int TAM_PIPE = 1024 * 1024;

void iniciar_saida(saida *s, int fd) {
#if defined(F_SETPIPE_SZ)
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode) && fcntl(fd, F_GETPIPE_SZ) < TAM_PIPE) {
        fcntl(fd, F_SETPIPE_SZ, TAM_PIPE);
    }
#endif
    s->fd = fd;
    s->erro = 0;
    s->usados = 0;
}

// Menor escrita tentada quando a saida recusa uma grande demais: o limite de
// envio de um socket nunca fica abaixo de alguns KiB, entao uma recusa aqui
// ja e um erro de verdade.
constexpr std::size_t PISO_ESCRITA = 512;

int escrever_tudo(int fd, const char *p, std::size_t n) {
    // Num socket de mensagens (SOCK_SEQPACKET, SOCK_DGRAM) cada write e uma
    // mensagem, e uma maior que o limite de envio falha inteira com EMSGSIZE:
    // os mesmos bytes vao entao em pedacos cada vez menores.
    std::size_t teto = n;
    while (n > 0) {
        const std::size_t k = n < teto ? n : teto;
        const ssize_t escritos = write(fd, p, k);
        if (escritos < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // Saida nao bloqueante herdada: espera caber, em vez de falhar.
                pollfd pfd{fd, POLLOUT, 0};
                poll(&pfd, 1, -1);
                continue;
            }
            if (errno == EMSGSIZE && k > PISO_ESCRITA) {
                teto = k / 2 > PISO_ESCRITA ? k / 2 : PISO_ESCRITA;
                continue;
            }
            return errno;
        }
        p += escritos;
        n -= static_cast<std::size_t>(escritos);
    }
    return 0;
}

void avisar_erro_escrita(int erro) {
    std::fprintf(stderr, "estatistica: erro ao escrever na saida padrao: %s\n",
                 std::strerror(erro));
}

bool descarregar_saida(saida *s) {
    if (s->erro != 0) {
        return false;
    }
    const int erro = escrever_tudo(s->fd, s->dados, s->usados);
    s->usados = 0;
    if (erro != 0) {
        s->erro = erro;
        avisar_erro_escrita(erro);
        return false;
    }
    return true;
}
