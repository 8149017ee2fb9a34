// O nucleo portatil: C++ puro, para qualquer CPU, de qualquer ordem de bytes
// e com char de qualquer sinal.
//
// A classificacao trata 8 bytes por vez num inteiro de 64 bits: cada teste
// liga o bit alto dos bytes que casam, sem falso positivo, e os bits altos
// viram 8 bits da mascara, o do primeiro byte no bit 0. As somas dos
// separadores saem das marcas que a varredura acabou de anotar: os espacos
// pela contagem de bits da sua mascara; os outros nove, raros num texto
// comum, um a um pela tabela de classes.
#include <bit>
#include <cstring>

#include "nucleo_comum.h"

namespace {

static_assert(std::endian::native == std::endian::little ||
                  std::endian::native == std::endian::big,
              "os 8 bytes de um inteiro vem numa de duas ordens");

constexpr std::uint64_t repetir(std::uint8_t b) {
    return std::uint64_t{b} * 0x0101010101010101U;
}

constexpr std::uint64_t ALTOS = repetir(0x80);
constexpr std::uint64_t BAIXOS = repetir(0x7F);

constexpr std::uint64_t inverter_bytes(std::uint64_t x) {
    x = ((x & 0x00FF00FF00FF00FFU) << 8U) | ((x >> 8U) & 0x00FF00FF00FF00FFU);
    x = ((x & 0x0000FFFF0000FFFFU) << 16U) | ((x >> 16U) & 0x0000FFFF0000FFFFU);
    return (x << 32U) | (x >> 32U);
}

// Os 8 bytes a partir de p num inteiro, o primeiro nos bits baixos, qualquer
// que seja a ordem de bytes da CPU.
inline std::uint64_t carregar(const char *p) {
    std::uint64_t x = 0;
    std::memcpy(&x, p, sizeof x);
    if constexpr (std::endian::native == std::endian::big) {
        x = inverter_bytes(x);
    }
    return x;
}

// Um teste de byte: b casa quando (b | ou) == igual, isto e, quando b e igual
// fora dos bits de ou. Com um ou dois bits em ou, um teste pega separadores
// vizinhos na tabela ASCII, e cinco testes pegam os dez.
struct teste_byte {
    std::uint8_t ou;
    std::uint8_t igual;
};

constexpr teste_byte TESTES_SEPARADOR[] = {
    {0x09, 0x29}, // ' ' '!' '(' ')'
    {0x02, 0x2E}, // ',' '.'
    {0x00, 0x22}, // '"'
    {0x01, 0x3B}, // ':' ';'
    {0x00, 0x3F}, // '?'
};

consteval bool testes_dao_os_separadores() {
    for (const teste_byte &t : TESTES_SEPARADOR) { // NOLINT(readability-use-anyofallof)
        // A conta abaixo so vale para bytes ate 0x7F.
        if (t.igual >= 0x80 || (t.igual & t.ou) != t.ou) {
            return false;
        }
    }
    for (unsigned b = 0; b < 256; ++b) {
        bool casou = false;
        for (const teste_byte &t : TESTES_SEPARADOR) {
            casou |= (b | t.ou) == t.igual;
        }
        if (casou != e_separador(static_cast<char>(b))) {
            return false;
        }
    }
    return true;
}
static_assert(testes_dao_os_separadores(),
              "os testes tem de casar exatamente os separadores da lista");

// Com w = x & BAIXOS, cada byte ate 0x7F: o bit alto de cada byte do
// resultado fica desligado so onde (w | ou) == igual. O xor da ate 0x7F e a
// soma ate 0x7F + 0x7F, sem vai-um de um byte para o seguinte: o teste e
// exato.
constexpr std::uint64_t diferenca(std::uint64_t w, teste_byte t) {
    return ((w | repetir(t.ou)) ^ repetir(t.igual)) + BAIXOS;
}

// O bit alto dos bytes de x abaixo de 0x80 em que a diferenca deu zero.
constexpr std::uint64_t casaram(std::uint64_t x, std::uint64_t d) {
    return ~(d | x) & ALTOS;
}

// As classes de 8 bytes, no bit alto de cada um.
struct classes_8 {
    std::uint64_t nl;
    std::uint64_t nul;
    std::uint64_t espaco;
    std::uint64_t palavra;
};

constexpr classes_8 classificar_8(std::uint64_t x) {
    const std::uint64_t w = x & BAIXOS;
    // O bit alto fica desligado onde algum teste casou.
    std::uint64_t separador = ~std::uint64_t{0};
    for (const teste_byte &t : TESTES_SEPARADOR) {
        separador &= diferenca(w, t);
    }
    return {casaram(x, diferenca(w, {0, '\n'})), casaram(x, diferenca(w, {0, 0})),
            casaram(x, diferenca(w, {0, ' '})), (separador | x) & ALTOS};
}

// Os bits altos dos 8 bytes em 8 bits, o do byte j no bit j. Com no maximo o
// bit alto ligado em cada byte, a multiplicacao leva o do byte j ao bit
// 56 + j e as outras copias para baixo do bit 56 ou para alem do 63; duas
// copias nunca caem no mesmo bit, entao nao ha vai-um.
constexpr std::uint64_t juntar_altos(std::uint64_t altos) {
    return (altos * 0x0002040810204081U) >> 56U;
}

// Cada valor de byte em cada uma das 8 posicoes, contra a tabela de classes.
consteval bool classes_8_conferem() {
    for (unsigned b = 0; b < 256; ++b) {
        std::uint64_t x = 0;
        for (unsigned j = 0; j < 8; ++j) {
            x |= std::uint64_t{(b + j) & 0xFFU} << (8 * j);
        }
        const classes_8 c = classificar_8(x);
        for (unsigned j = 0; j < 8; ++j) {
            const unsigned v = (b + j) & 0xFFU;
            const auto bit = [j](std::uint64_t altos) { return ((juntar_altos(altos) >> j) & 1U) != 0; };
            if (bit(c.nl) != (v == '\n') || bit(c.nul) != (v == 0) || bit(c.espaco) != (v == ' ') ||
                bit(c.palavra) != (CLASSES[v] == PALAVRA)) {
                return false;
            }
        }
    }
    return true;
}
static_assert(classes_8_conferem(), "a classificacao de 8 bytes tem de dar a tabela de classes");

constexpr unsigned PALAVRAS_POR_GRUPO = BYTES_POR_MARCA / 8;
static_assert(PALAVRAS_POR_GRUPO * 8 == BYTES_POR_MARCA);

[[gnu::always_inline]] inline classes_64 classificar_portatil(const char *p) {
    classes_64 c{0, 0, 0, 0};
    for (unsigned k = 0; k < PALAVRAS_POR_GRUPO; ++k) {
        const classes_8 b = classificar_8(carregar(p + 8 * k));
        const unsigned desloca = 8 * k;
        c.nl |= juntar_altos(b.nl) << desloca;
        c.nul |= juntar_altos(b.nul) << desloca;
        c.espaco |= juntar_altos(b.espaco) << desloca;
        c.palavra |= juntar_altos(b.palavra) << desloca;
    }
    return c;
}

constexpr std::uint8_t ESPACO = CLASSES[static_cast<unsigned char>(' ')];
static_assert(ESPACO != PALAVRA);

// Jogos de contadores: dois sinais seguidos somam em contadores distintos e
// nao esperam um pelo outro.
constexpr unsigned JOGOS = 4;

// As somas por separador de dados[ini, fim), das marcas que varrer_grupos
// acabou de anotar para esses bytes.
void contar_separadores(const char *dados, std::size_t ini, std::size_t fim,
                        const marcas_bloco *m, contagem_separadores *total) {
    std::uint64_t espacos = 0;
    std::uint64_t conta[JOGOS][NUM_SEPARADORES] = {};
    const std::size_t primeiro = ini / BYTES_POR_MARCA;
    const std::size_t ultimo = (fim - 1) / BYTES_POR_MARCA;
    for (std::size_t k = primeiro; k <= ultimo; ++k) {
        const std::size_t base = k * BYTES_POR_MARCA;
        const std::uint64_t validos = bits_entre(k == primeiro ? ini - base : 0,
                                                 k == ultimo ? fim - base : BYTES_POR_MARCA);
        const marcas &g = m->de[k];
        espacos += contar_bits(g.espaco & validos);
        std::uint64_t outros = g.separador & ~g.espaco & validos;
        for (unsigned j = 0; outros != 0; ++j, outros &= outros - 1) {
            ++conta[j % JOGOS][classe(dados[base + zeros_a_direita(outros)])];
        }
    }
    (*total)[ESPACO] += espacos;
    for (std::size_t k = 0; k < NUM_SEPARADORES; ++k) {
        for (const auto &jogo : conta) {
            (*total)[k] += jogo[k];
        }
    }
}

} // namespace

void varrer_portatil(const char *dados, std::size_t ini, std::size_t fim, std::int64_t recorde,
                     rastro_nucleo *r, somas_bloco *s, marcas_bloco *m) {
    if (ini >= fim) {
        return;
    }
    varrer_grupos<classificar_portatil>(dados, ini, fim, recorde, r, s, m);
    contar_separadores(dados, ini, fim, m, &s->separadores);
}
