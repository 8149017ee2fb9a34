// O programa inteiro, mas com uma leitura que falha com EIO depois de N
// bytes (N no primeiro argumento): mostra, de ponta a ponta, o que acontece
// quando o disco falha no meio do arquivo.
#include <cerrno>
#include <cstdlib>
#include <unistd.h>

#include "5_saida.h"
#include "6_relatorio.h"
#include "estatistica.h"
#include "passagem.h"

namespace {

std::size_t limite = 0;
std::size_t entregues = 0;

ssize_t ler_ate_o_limite(int fd, void *buf, std::size_t n) {
    if (entregues >= limite) {
        errno = EIO;
        return -1;
    }
    const std::size_t resta = limite - entregues;
    const ssize_t lidos = read(fd, buf, n < resta ? n : resta);
    if (lidos > 0) {
        entregues += static_cast<std::size_t>(lidos);
    }
    return lidos;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        return 2;
    }
    limite = std::strtoull(argv[1], nullptr, 10);
    estatistica est;
    zerar_estatistica(&est);
    static saida s;
    iniciar_saida(&s, SAIDA_PADRAO);
    if (analisar_texto("texto.txt", &est, &s, ler_ate_o_limite) != 0) {
        return 1;
    }
    imprimir_relatorio(&est, &s);
    return terminar_saida(&s) ? 0 : 1;
}
