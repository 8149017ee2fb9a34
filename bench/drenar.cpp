// Le a entrada padrao ate o fim e descarta: quem le o pipe de cada comando
// medido no benchmark. Pede um pipe de 1 MiB e le de 1 MiB em 1 MiB, para
// que o leitor custe o minimo e nao segure quem escreve.
// Uso: COMANDO | drenar
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t TAM_PASSO = std::size_t{1} << 20;

// Estatico: grande demais para a pilha.
char buffer[TAM_PASSO];

} // namespace

int main() {
    struct stat st {};
    if (fstat(STDIN_FILENO, &st) == 0 && S_ISFIFO(st.st_mode)) {
        // So um pedido: se for negado, le-se o pipe como ele e.
        fcntl(STDIN_FILENO, F_SETPIPE_SZ, static_cast<int>(TAM_PASSO));
    }
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buffer, TAM_PASSO);
        if (n == 0) {
            return 0;
        }
        if (n < 0 && errno != EINTR) {
            std::fprintf(stderr, "drenar: erro ao ler a entrada padrao: %s\n",
                         std::strerror(errno));
            return 1;
        }
    }
}
