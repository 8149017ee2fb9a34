#include "leitor.h"

#include "varredura.h"

#include <cerrno>
#include <cstring>

void iniciar_fluxo(fluxo *f, int fd, funcao_leitura ler) {
    f->fd = fd;
    f->ler = ler != nullptr ? ler : ler_bloco;
    f->erro = 0;
    f->fim_arquivo = false;
    f->ini = 0;
    f->fim = 0;
    f->nao_contados = 0;
    f->base = 0;
    f->trocas = 0;
    // A folga depois dos dados nunca e lida como texto, mas e lida pela
    // varredura vetorial: que seja sempre memoria inicializada.
    std::memset(f->dados, 0, sizeof f->dados);
}

// Move a sobra para o inicio e le mais um bloco depois dela. Devolve false
// num erro de leitura.
static bool encher(fluxo *f) {
    const std::size_t sobra = f->fim - f->ini;
    // O que ainda nao passou por bytes_novos vai junto com a sobra.
    const std::size_t contados = f->nao_contados > f->ini ? f->nao_contados - f->ini : 0;
    std::memmove(f->dados, f->dados + f->ini, sobra);
    f->base += f->ini;
    f->ini = 0;
    f->fim = sobra;
    f->nao_contados = contados;
    ssize_t lidos = 0;
    do {
        lidos = f->ler(f->fd, f->dados + f->fim, TAM_BLOCO);
    } while (lidos < 0 && errno == EINTR);
    if (lidos < 0) {
        f->erro = errno;
        return false;
    }
    if (lidos == 0) {
        f->fim_arquivo = true;
    }
    f->fim += static_cast<std::size_t>(lidos);
    return true;
}

// Um pedaco cheio sem '\n' precisa de 299 bytes; se o 300o for o '\n' de um
// CR LF, o CR some e o '\n' ainda cabe. Por isso se olha um byte a mais.
constexpr std::size_t JANELA = MAX_PEDACO + 1;

int proxima_linha(fluxo *f, const char **linha) {
    for (;;) {
        char *inicio = f->dados + f->ini;
        const std::size_t disponivel = f->fim - f->ini;
        const std::size_t limite = disponivel < JANELA ? disponivel : JANELA;
        const std::size_t pos_nl = achar_nl(inicio, limite);
        const bool tem_nl = pos_nl < limite;
        if (tem_nl) {
            std::size_t antes = pos_nl; // bytes antes do '\n'
            const std::size_t consumidos = antes + 1;
            if (antes > 0 && inicio[antes - 1] == '\r') {
                --antes;
                inicio[antes] = '\n'; // o '\n' toma o lugar do CR
                f->trocas += static_cast<int>(inicio + antes >= f->dados + f->nao_contados);
            }
            if (antes < MAX_PEDACO) {
                f->ini += consumidos;
                *linha = inicio;
                return static_cast<int>(antes);
            }
        }
        // 299 bytes sem '\n' ja sao um pedaco cheio, a menos que o ultimo seja
        // um CR: so o byte seguinte diz se ele some.
        const bool cheio =
            disponivel >= JANELA || (disponivel == MAX_PEDACO && inicio[MAX_PEDACO - 1] != '\r');
        if (tem_nl || cheio || (f->fim_arquivo && disponivel > 0)) {
            // Sem '\n' que caiba: um pedaco cheio, ou o resto do arquivo.
            const std::size_t n = disponivel < MAX_PEDACO ? disponivel : MAX_PEDACO;
            f->ini += n;
            *linha = inicio;
            return static_cast<int>(n) - 1;
        }
        if (f->fim_arquivo || f->erro != 0 || !encher(f)) {
            return -1;
        }
    }
}

int ler_linha(fluxo *f, char *linha) {
    const char *pedaco = nullptr;
    const int num_lidos = proxima_linha(f, &pedaco);
    // Quem le copiando nao quer os bytes por bloco: que nada se acumule.
    f->nao_contados = f->fim;
    f->trocas = 0;
    if (num_lidos < 0) {
        linha[0] = '\0';
        return -1;
    }
    const auto n = static_cast<std::size_t>(num_lidos) + 1;
    std::memcpy(linha, pedaco, n);
    linha[n] = '\0';
    return num_lidos;
}
