// A camada do sistema sobre POSIX (Linux e afins).
#include "plataforma/plataforma.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plataforma/fila.h"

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

// Uma linha de execucao de fundo faz os pedidos da sua fila (fila.h),
// passados a ela sob um mutex, com uma condicao que as duas esperam
// dormindo: nenhuma gira esperando a outra, o que num processador so tomaria
// o tempo dela. Ha uma para a escrita e outra para a leitura. Direto sobre
// pthreads, sem excecoes nem std::thread: o programa nao precisa da
// libstdc++ em tempo de execucao, e nao a carrega (uns 1,3 MiB residentes a
// menos, com a libm e a libgcc).
struct linha_de_fundo {
    // Constantes da carga, sem destrutor: as linhas de execucao dormem nelas
    // ate o fim do processo, e destruir uma condicao em que alguem espera
    // prenderia a saida dele.
    pthread_mutex_t trava = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t mudou = PTHREAD_COND_INITIALIZER;
    // cppcheck-suppress unusedStructMember ; usada pelos modelos de fila.h
    fila_de_fundo fila{};
    bool com_linha = false; // a linha de execucao ja existe
    bool sincrona = false;  // ela nao pode ser criada: faz-se na hora
};

void travar(linha_de_fundo *t) {
    pthread_mutex_lock(&t->trava);
}

void destravar(linha_de_fundo *t) {
    pthread_mutex_unlock(&t->trava);
}

void dormir(linha_de_fundo *t) {
    pthread_cond_wait(&t->mudou, &t->trava);
}

void acordar_todos(linha_de_fundo *t) {
    pthread_cond_broadcast(&t->mudou);
}

void *corpo(void *dado) {
    trabalhar_na_fila(static_cast<linha_de_fundo *>(dado));
}

bool criar_linha(linha_de_fundo *t) {
    pthread_t id{};
    if (pthread_create(&id, nullptr, corpo, t) != 0) {
        return false;
    }
    pthread_detach(id); // ela vive ate o fim do processo
    return true;
}

constinit linha_de_fundo escrita;
constinit linha_de_fundo leitura;

} // namespace

void comecar_escrita(int fd, const char *p, std::size_t n) {
    pedir_escrita(&escrita, fd, p, n);
}

int esperar_escrita() {
    return erro_da_escrita(&escrita);
}

void comecar_leitura(funcao_leitura ler, int fd, char *p, std::size_t n, bool so_depois_de_cheia,
                     depois_da_leitura depois) {
    pedir_leitura(&leitura, ler, fd, p, n, so_depois_de_cheia, depois);
}

ssize_t esperar_leitura(int *erro) {
    return resultado_da_leitura(&leitura, erro);
}

unsigned processadores_disponiveis() {
#ifdef __linux__
    cpu_set_t afinidade;
    if (sched_getaffinity(0, sizeof afinidade, &afinidade) == 0) {
        return static_cast<unsigned>(CPU_COUNT(&afinidade));
    }
#endif
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}
