// A camada do sistema sobre POSIX (Linux e afins).
#include "plataforma/plataforma.h"

#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

static_assert(SAIDA_PADRAO == STDOUT_FILENO);

int abrir_leitura(const char *nome) {
    // Nao ha modo texto: o arquivo ja chega como esta no disco.
    return open(nome, O_RDONLY | O_CLOEXEC);
}

ssize_t ler_bloco(int fd, void *buf, std::size_t n) {
    return read(fd, buf, n);
}

void fechar(int fd) {
    close(fd);
}

// Menor escrita tentada quando a saida recusa uma grande demais: o limite de
// envio de um socket nunca fica abaixo de alguns KiB, entao uma recusa aqui
// ja e um erro de verdade.
constexpr std::size_t PISO_ESCRITA = 512;

// O fim de linha aqui e o proprio '\n': os bytes saem como estao.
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

bool saida_padrao_no_arquivo(int fd) {
    // Se o arquivo abriu no descritor 1, a saida padrao estava fechada: as
    // escritas e que vao falhar.
    struct stat entrada {};
    struct stat saida {};
    return fd != STDOUT_FILENO && fstat(fd, &entrada) == 0 && fstat(STDOUT_FILENO, &saida) == 0 &&
           S_ISREG(saida.st_mode) && entrada.st_dev == saida.st_dev &&
           entrada.st_ino == saida.st_ino && entrada.st_size > 0;
}

bool escrita_de_fundo_vale(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        return false; // a escrita vai falhar de todo jeito
    }
    return !S_ISCHR(st.st_mode) || isatty(fd) == 1;
}

void pedir_buffer_de_pipe(int fd, std::size_t tam) {
#if defined(F_SETPIPE_SZ)
    struct stat st {};
    const auto pedido = static_cast<int>(tam);
    if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode) && fcntl(fd, F_GETPIPE_SZ) < pedido) {
        fcntl(fd, F_SETPIPE_SZ, pedido);
    }
#else
    (void)fd;
    (void)tam;
#endif
}

namespace {

// A escrita de fundo: um pedido por vez, passado de uma linha de execucao a
// outra sob um mutex, com uma condicao que as duas esperam dormindo: nenhuma
// gira esperando a outra, o que num processador so tomaria o tempo dela.
enum : unsigned { LIVRE, PEDIDO, FEITO };

struct escrita_de_fundo {
    std::mutex trava;
    std::condition_variable mudou;
    unsigned estado = LIVRE;
    int fd = -1;
    const char *p = nullptr;
    std::size_t n = 0;
    int resultado = 0;
    bool com_linha = false; // a linha de execucao que escreve ja existe
    bool sincrona = false;  // ela nao pode ser criada: escreve-se na hora
};

// Nunca destruida: a linha de execucao que escreve dorme nela ate o fim do
// processo.
escrita_de_fundo *const fundo = new escrita_de_fundo;

void escrever_no_fundo() {
    std::unique_lock<std::mutex> trava(fundo->trava);
    for (;;) {
        fundo->mudou.wait(trava, [] { return fundo->estado == PEDIDO; });
        const int fd = fundo->fd;
        const char *const p = fundo->p;
        const std::size_t n = fundo->n;
        trava.unlock();
        const int resultado = escrever_tudo(fd, p, n);
        trava.lock();
        fundo->resultado = resultado;
        fundo->estado = FEITO;
        fundo->mudou.notify_all();
    }
}

} // namespace

void comecar_escrita(int fd, const char *p, std::size_t n) {
    if (!fundo->com_linha && !fundo->sincrona) {
        try {
            std::thread(escrever_no_fundo).detach();
            fundo->com_linha = true;
        } catch (const std::system_error &) {
            fundo->sincrona = true;
        }
    }
    if (fundo->sincrona) {
        fundo->resultado = escrever_tudo(fd, p, n);
        fundo->estado = FEITO;
        return;
    }
    {
        const std::lock_guard<std::mutex> trava(fundo->trava);
        fundo->fd = fd;
        fundo->p = p;
        fundo->n = n;
        fundo->estado = PEDIDO;
    }
    fundo->mudou.notify_all();
}

int esperar_escrita() {
    std::unique_lock<std::mutex> trava(fundo->trava);
    fundo->mudou.wait(trava, [] { return fundo->estado != PEDIDO; });
    const bool feito = fundo->estado == FEITO;
    fundo->estado = LIVRE;
    return feito ? fundo->resultado : 0;
}
