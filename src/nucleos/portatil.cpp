// O nucleo portatil: C++ puro, para qualquer CPU, de qualquer ordem de bytes
// e com char de qualquer sinal.
//
// Cada byte e lido sozinho, como unsigned char, e vai a uma tabela de 256
// entradas: nada depende da ordem dos bytes dentro de um inteiro. A entrada
// tem um bit em cada uma de quatro faixas de 16 bits ('\n', NUL ou CR,
// espaco e byte de palavra), e os 16 bytes de um pedaco juntam suas
// entradas, a do byte j deslocada de j bits: cada faixa da a mascara da sua
// classe nesses 16 bytes. As quatro somas de um grupo de 64, transpostas,
// sao as suas quatro mascaras. O NUL e o CR, raros, dividem uma faixa, e so
// os bytes dela sao olhados de novo.
//
// As somas por separador saem das mascaras de cada grupo, enquanto ele e
// classificado: os espacos pela contagem de bits; os outros nove, raros num
// texto comum, um a um pela tabela de classes.
#include "nucleos/comum.h"

namespace {

constexpr std::size_t BYTES_POR_FAIXA = 16;
constexpr unsigned FAIXA_NL = 0;
constexpr unsigned FAIXA_NUL_CR = 1;
constexpr unsigned FAIXA_ESPACO = 2;
constexpr unsigned FAIXA_PALAVRA = 3;
static_assert(4 * BYTES_POR_FAIXA == BYTES_POR_MARCA,
              "quatro faixas de 16 bits num inteiro, quatro pedacos de 16 bytes num grupo");

// A entrada ja deslocada de 0 a DESLOCADAS - 1 bits: os bytes de um pedaco
// vao de DESLOCADAS em DESLOCADAS, cada um pela sua tabela, e so cada
// quarteto junto se desloca. Quatro tabelas de 2 KiB ficam no cache mais
// proximo ao lado dos dados.
constexpr unsigned DESLOCADAS = 4;
static_assert(BYTES_POR_FAIXA % DESLOCADAS == 0, "os pedacos de uma faixa sao quartetos inteiros");

// Arrays simples, sem templates da biblioteca: nada fora de varrer_portatil
// sai deste objeto.
struct tabela_faixas {
    std::uint64_t de[DESLOCADAS][256];
};

consteval tabela_faixas montar_faixas() {
    tabela_faixas t{};
    for (unsigned b = 0; b < 256; ++b) {
        const std::uint64_t e =
            (std::uint64_t{b == '\n'} << (BYTES_POR_FAIXA * FAIXA_NL)) |
            (std::uint64_t{b == 0 || b == '\r'} << (BYTES_POR_FAIXA * FAIXA_NUL_CR)) |
            (std::uint64_t{CLASSES.de[b] == ESPACO} << (BYTES_POR_FAIXA * FAIXA_ESPACO)) |
            (std::uint64_t{CLASSES.de[b] == PALAVRA} << (BYTES_POR_FAIXA * FAIXA_PALAVRA));
        for (unsigned d = 0; d < DESLOCADAS; ++d) {
            t.de[d][b] = e << d;
        }
    }
    return t;
}

constexpr tabela_faixas FAIXAS = montar_faixas();

// As faixas de p[0, 16): o bit j de cada faixa e a classe de p[j]. As
// entradas nao se sobrepoem depois de deslocadas, entao somar e juntar; os
// quartetos sao independentes, sem uma cadeia de 16 somas.
[[gnu::always_inline]] constexpr std::uint64_t faixas_16(const char *p) {
    std::uint64_t r = 0;
    for (std::size_t q = 0; q < BYTES_POR_FAIXA; q += DESLOCADAS) {
        std::uint64_t quarteto = 0;
        for (unsigned d = 0; d < DESLOCADAS; ++d) {
            quarteto |= FAIXAS.de[d][static_cast<unsigned char>(p[q + d])];
        }
        r |= quarteto << q;
    }
    return r;
}

// Troca os campos de a nas posicoes (m << d) pelos de b nas posicoes m.
[[gnu::always_inline]] constexpr void trocar_campos(std::uint64_t &a, std::uint64_t &b, unsigned d,
                                                    std::uint64_t m) {
    const std::uint64_t t = ((a >> d) ^ b) & m;
    a ^= t << d;
    b ^= t;
}

[[gnu::always_inline]] constexpr classes_64 classificar_portatil(const char *p) {
    // f[q] tem as quatro faixas dos bytes [16q, 16q + 16). Transpostos como
    // uma matriz 4 x 4 de campos de 16 bits, f[c] passa a ter a faixa c dos
    // quatro pedacos, na ordem: a mascara da classe c no grupo.
    std::uint64_t f[4] = {faixas_16(p), faixas_16(p + BYTES_POR_FAIXA),
                          faixas_16(p + 2 * BYTES_POR_FAIXA), faixas_16(p + 3 * BYTES_POR_FAIXA)};
    trocar_campos(f[0], f[1], 16, 0x0000FFFF0000FFFFU);
    trocar_campos(f[2], f[3], 16, 0x0000FFFF0000FFFFU);
    trocar_campos(f[0], f[2], 32, 0x00000000FFFFFFFFU);
    trocar_campos(f[1], f[3], 32, 0x00000000FFFFFFFFU);
    // Os NULs e os CRs da faixa que dividem, separados byte a byte: num
    // texto sem eles (quase todo texto de linhas LF) nada a olhar.
    std::uint64_t cr = 0;
    for (std::uint64_t onde = f[FAIXA_NUL_CR]; onde != 0; onde &= onde - 1) {
        const unsigned j = zeros_a_direita(onde);
        cr |= std::uint64_t{p[j] == '\r'} << j;
    }
    return {f[FAIXA_NL], f[FAIXA_NUL_CR] & ~cr, f[FAIXA_ESPACO], f[FAIXA_PALAVRA], cr};
}

// Cada valor de byte em cada uma das 64 posicoes do grupo, contra a tabela
// de classes.
consteval bool classificacao_confere() {
    for (unsigned inicio = 0; inicio < 256; ++inicio) {
        char grupo[BYTES_POR_MARCA] = {};
        for (unsigned j = 0; j < BYTES_POR_MARCA; ++j) {
            grupo[j] = static_cast<char>(static_cast<unsigned char>(inicio + j));
        }
        const classes_64 c = classificar_portatil(grupo);
        for (unsigned j = 0; j < BYTES_POR_MARCA; ++j) {
            const unsigned b = (inicio + j) & 0xFFU;
            const auto bit = [j](std::uint64_t m) { return ((m >> j) & 1U) != 0; };
            if (bit(c.nl) != (b == '\n') || bit(c.nul) != (b == 0) || bit(c.espaco) != (CLASSES.de[b] == ESPACO) ||
                bit(c.palavra) != (CLASSES.de[b] == PALAVRA) || bit(c.cr) != (b == '\r')) {
                return false;
            }
        }
    }
    return true;
}
static_assert(classificacao_confere(), "as mascaras do grupo tem de dar a tabela de classes");

// As somas dos separadores, feitas enquanto cada grupo e classificado, das
// suas mascaras: os espacos pela contagem de bits; os outros sinais, poucos
// num texto comum, um a um pela tabela. Os sinais somam em jogos de
// contadores alternados, para que sinais seguidos iguais nao esperem um pelo
// outro.
struct somador {
    std::uint64_t espacos;
    sinais_em_jogos sinais;
};

// So os bytes [lo, hi) do grupo sao somados.
[[gnu::always_inline]] inline classes_64 classificar_grupo(const char *p, unsigned lo, unsigned hi,
                                                           somador *sm) {
    const classes_64 c = classificar_portatil(p);
    const std::uint64_t validos = bits_entre(lo, hi);
    sm->espacos += contar_bits(c.espaco & validos);
    somar_sinais(p, ~c.palavra & ~c.espaco & validos, sm->sinais);
    return c;
}

} // namespace

void varrer_portatil(const char *dados, std::size_t ini, std::size_t fim, std::int64_t recorde,
                     rastro_nucleo *r, somas_bloco *s, marcas_bloco *m) {
    somador sm{};
    varrer_grupos<somador, classificar_grupo>(dados, ini, fim, recorde, r, s, &sm, m);
    juntar_sinais(sm.sinais, sm.espacos, &s->separadores);
}

void contar_marcados_portatil(const char *dados, const marcas_bloco *m, const grupo_marcado *lista,
                              std::size_t n, contagem_marcada *c) {
    contar_marcados_pelas_marcas(dados, m, lista, n, c);
}
