// O piso do benchmark: o minimo que o programa tem de fazer com uma
// entrada. Uma thread le ENTRADA inteira e descarta os bytes; a outra
// escreve na saida padrao SAIDA_SALVA, a saida que o programa deu para ela.
// Uso: copiador ENTRADA SAIDA_SALVA
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::size_t TAM_PASSO = std::size_t{1} << 20;

// Um buffer para cada thread, reusado a cada leitura: fica no cache.
char lidos[TAM_PASSO];
char copiados[TAM_PASSO];

int falhar(const char *o_que, const char *nome, int erro) {
    std::fprintf(stderr, "copiador: %s %s: %s\n", o_que, nome, std::strerror(erro));
    return 1;
}

// Le fd ate o fim e descarta; devolve 0 ou o errno.
int ler_tudo(int fd) {
    for (;;) {
        const ssize_t n = read(fd, lidos, TAM_PASSO);
        if (n == 0) {
            return 0;
        }
        if (n < 0 && errno != EINTR) {
            return errno;
        }
    }
}

// Escreve p[0, n) na saida padrao; 0 ou o errno.
int escrever_tudo(const char *p, std::size_t n) {
    while (n > 0) {
        const ssize_t k = write(STDOUT_FILENO, p, n);
        if (k < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return 0;
}

// Copia fd para a saida padrao de 1 MiB em 1 MiB. Lido em pedacos, e nao
// mapeado: o buffer de 1 MiB fica no cache e a segunda copia sai barata,
// enquanto o mmap paga as paginas (com MAP_POPULATE, montadas de uma vez;
// sem ele, uma falta a cada 4 KiB) e, num pipe ou arquivo, a copia do mesmo
// jeito. Com 256 MiB de prosa, o mmap nunca foi mais rapido: ate 1,4 vez
// mais lento num pipe, 1,6 num arquivo e 1,9 em /dev/null. *erro_leitura
// diz se a falha foi ao ler fd.
int copiar(int fd, bool *erro_leitura) {
    for (;;) {
        const ssize_t n = read(fd, copiados, TAM_PASSO);
        if (n == 0) {
            return 0;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            *erro_leitura = true;
            return errno;
        }
        const int erro = escrever_tudo(copiados, static_cast<std::size_t>(n));
        if (erro != 0) {
            return erro;
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "uso: copiador ENTRADA SAIDA_SALVA\n");
        return 1;
    }
    const int entrada = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (entrada < 0) {
        return falhar("nao foi possivel abrir", argv[1], errno);
    }
    const int salva = open(argv[2], O_RDONLY | O_CLOEXEC);
    if (salva < 0) {
        return falhar("nao foi possivel abrir", argv[2], errno);
    }
    struct stat saida {};
    if (fstat(STDOUT_FILENO, &saida) == 0 && S_ISFIFO(saida.st_mode)) {
        // So um pedido: se for negado, escreve-se no pipe como ele e.
        fcntl(STDOUT_FILENO, F_SETPIPE_SZ, static_cast<int>(TAM_PASSO));
    }
    int erro_entrada = 0;
    int erro_copia = 0;
    bool ao_ler_salva = false;
    try {
        std::thread leitor([&] { erro_entrada = ler_tudo(entrada); });
        erro_copia = copiar(salva, &ao_ler_salva);
        leitor.join();
    } catch (const std::system_error &e) {
        std::fprintf(stderr, "copiador: nao foi possivel criar a thread: %s\n", e.what());
        return 1;
    }
    if (erro_entrada != 0) {
        return falhar("erro ao ler", argv[1], erro_entrada);
    }
    if (erro_copia != 0) {
        return ao_ler_salva ? falhar("erro ao ler", argv[2], erro_copia)
                            : falhar("erro ao escrever na", "saida padrao", erro_copia);
    }
    return 0;
}
