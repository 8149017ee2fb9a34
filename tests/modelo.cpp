// O que o programa tem de escrever para um texto, tirado so do modelo dos
// testes (apoio.h): os pedacos de cortar, o eco e as contagens da
// referencia, e o relatorio montado aqui, sem o codigo do relatorio do
// programa. Os esperados de tests/casos saem dele, por
// tests/gerar_esperados.py.
// Uso: modelo ARQUIVO
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "6_relatorio.h"
#include "apoio.h"

namespace {

struct contagem_do_modelo {
    const char *rotulo;
    std::int64_t estatistica::*campo;
};

// As contagens na ordem e com o texto em que o programa as imprime.
constexpr contagem_do_modelo CONTAGENS_DO_MODELO[] = {
    {"Numero de linhas = ", &estatistica::num_linhas},
    {"Numero de espacos = ", &estatistica::num_espacos},
    {"Numero de pontos = ", &estatistica::num_pontos_finais},
    {"Numero de virgulas = ", &estatistica::num_virgulas},
    {"Numero de pontos virgulas = ", &estatistica::num_ponto_virgulas},
    {"Numero de dois pontos = ", &estatistica::num_dois_pontos},
    {"Numero de exclamacoes = ", &estatistica::num_exclamacoes},
    {"Numero de interrogacoes = ", &estatistica::num_interrogacoes},
    {"Numero de aspas = ", &estatistica::num_aspas},
    {"Numero de abre parenteses = ", &estatistica::num_abr_paren},
    {"Numero de fecha parenteses = ", &estatistica::num_fecha_paren},
    {"Numero de caracteres = ", &estatistica::num_caracteres},
    {"Numero de palavras = ", &estatistica::num_palavras},
};
// Uma contagem a mais no relatorio do programa tem de entrar aqui tambem.
static_assert(std::size(CONTAGENS_DO_MODELO) == std::size(CONTAGENS.de));

// O relatorio entre duas linhas vazias: as contagens, a media com o %f do
// float e a maior palavra como esta, com o '\n' se ela terminar nele.
std::string relatorio(const estatistica &e) {
    std::string s = "\n";
    for (const contagem_do_modelo &c : CONTAGENS_DO_MODELO) {
        s += c.rotulo;
        s += std::to_string(e.*c.campo);
        s += '\n';
    }
    // Sem palavras, "nan" sem sinal: o printf da glibc poria "-nan" num NaN negativo.
    char media[64] = "nan";
    if (!std::isnan(e.tam_medio_palavras)) {
        std::snprintf(media, sizeof media, "%f", static_cast<double>(e.tam_medio_palavras));
    }
    s += "Tamanho medio palavras = ";
    s += media;
    s += "\nMaior palavra = ";
    s += e.maior_palavra;
    s += "\n\n";
    return s;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "uso: modelo ARQUIVO\n");
        return 2;
    }
    // Em binario: CR, NUL e o byte 26 chegam ao modelo como estao no arquivo.
    std::ifstream f(argv[1], std::ios::binary);
    if (!f) {
        std::fprintf(stderr, "modelo: nao foi possivel abrir %s\n", argv[1]);
        return 1;
    }
    const std::string texto{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    estatistica est;
    zerar_estatistica(&est);
    // Em dois passos: o relatorio so depois de a referencia contar tudo.
    std::string saida = referencia(cortar(traduzir_crlf(texto)), &est);
    saida += relatorio(est);
    if (std::fwrite(saida.data(), 1, saida.size(), stdout) != saida.size() ||
        std::fflush(stdout) != 0) {
        std::fprintf(stderr, "modelo: erro ao escrever a saida\n");
        return 1;
    }
    return 0;
}
