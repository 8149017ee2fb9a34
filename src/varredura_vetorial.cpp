// Nucleos vetoriais da varredura, sem desvio por byte.
//
// Este arquivo e compilado duas vezes: uma com -mavx2 (e as instrucoes de
// bits), que define as funcoes _avx2, e outra so com o SSE2 de todo x86-64,
// que define as _sse2. Tudo aqui, menos essas funcoes, fica num namespace
// anonimo, para que nenhum codigo compilado com AVX2 seja usado fora dele.
//
// contar_separadores soma, em contadores de byte verticais, quantas vezes
// cada um dos dez separadores aparece; nao precisa saber onde as linhas
// comecam e por isso corre sobre o bloco inteiro. varrer_palavras trabalha
// por linha, 64 bytes por vez: cada bloco vira duas mascaras de 64 bits (NUL
// e separador), as palavras comecam onde um byte de palavra segue um
// separador ou o inicio da linha, e a maior palavra so e procurada de perto
// quando as mascaras mostram uma corrida de bytes de palavra mais longa que
// o recorde.
#include <cstdint>
#include <cstring>
#include <immintrin.h>

#include "varredura_nucleos.h"

#define JUNTAR_(nome, sufixo) nome##_##sufixo
#define JUNTAR(nome, sufixo) JUNTAR_(nome, sufixo)
#define NOME(nome) JUNTAR(nome, SUFIXO)

namespace {

// Os dez separadores, na ordem dos contadores.
constexpr char SEPARADORES[] = {' ', '.', ',', ';', ':', '!', '?', '"', '(', ')'};
constexpr unsigned NUM_SEPARADORES = sizeof SEPARADORES;

#if defined(__AVX2__)

using vetor = __m256i;

vetor carregar(const char *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}
vetor zero() {
    return _mm256_setzero_si256();
}
vetor repetir(char c) {
    return _mm256_set1_epi8(c);
}
vetor iguais(vetor a, vetor b) {
    return _mm256_cmpeq_epi8(a, b);
}
vetor subtrair(vetor a, vetor b) {
    return _mm256_sub_epi8(a, b);
}
std::uint64_t bits(vetor v) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
}
vetor somar(vetor a, vetor b) {
    return _mm256_add_epi8(a, b);
}
vetor mascarar(vetor a, vetor b) {
    return _mm256_and_si256(a, b);
}
vetor deslocar4(vetor a) {
    return _mm256_srli_epi16(a, 4);
}
// Soma cada grupo de 8 bytes num inteiro de 64 bits.
vetor somar_grupos(vetor v) {
    return _mm256_sad_epu8(v, zero());
}
vetor somar64(vetor a, vetor b) {
    return _mm256_add_epi64(a, b);
}
std::uint64_t somar_lanes(vetor s) {
    const __m128i m = _mm_add_epi64(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
    return static_cast<std::uint64_t>(
        _mm_cvtsi128_si64(_mm_add_epi64(m, _mm_unpackhi_epi64(m, m))));
}

// Todos os separadores estao entre 0x20 e 0x3F: o nibble alto diz a linha da
// tabela ASCII (bit 1 para 0x2_, bit 2 para 0x3_) e o baixo diz quais colunas
// dela sao separadores.
vetor nao_separador(vetor x) {
    const __m256i por_baixo = _mm256_setr_epi8(1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 2, 2, 1, 0, 1, 2, //
                                               1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 2, 2, 1, 0, 1, 2);
    const __m256i por_alto = _mm256_setr_epi8(0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
                                              0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i baixo = _mm256_shuffle_epi8(por_baixo, _mm256_and_si256(x, nibble));
    const __m256i alto =
        _mm256_shuffle_epi8(por_alto, _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble));
    return _mm256_cmpeq_epi8(_mm256_and_si256(baixo, alto), _mm256_setzero_si256());
}

#else

using vetor = __m128i;

vetor carregar(const char *p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}
vetor zero() {
    return _mm_setzero_si128();
}
vetor repetir(char c) {
    return _mm_set1_epi8(c);
}
vetor iguais(vetor a, vetor b) {
    return _mm_cmpeq_epi8(a, b);
}
vetor subtrair(vetor a, vetor b) {
    return _mm_sub_epi8(a, b);
}
std::uint64_t bits(vetor v) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(v));
}
vetor somar(vetor a, vetor b) {
    return _mm_add_epi8(a, b);
}
vetor mascarar(vetor a, vetor b) {
    return _mm_and_si128(a, b);
}
vetor deslocar4(vetor a) {
    return _mm_srli_epi16(a, 4);
}
vetor somar_grupos(vetor v) {
    return _mm_sad_epu8(v, zero());
}
vetor somar64(vetor a, vetor b) {
    return _mm_add_epi64(a, b);
}
std::uint64_t somar_lanes(vetor s) {
    return static_cast<std::uint64_t>(
        _mm_cvtsi128_si64(_mm_add_epi64(s, _mm_unpackhi_epi64(s, s))));
}

// SSE2 nao tem consulta a tabela por byte: compara com cada separador.
vetor nao_separador(vetor x) {
    vetor s = zero();
    for (const char c : SEPARADORES) {
        s = _mm_or_si128(s, iguais(x, repetir(c)));
    }
    return iguais(s, zero());
}

#endif

// Mascara com os n primeiros bits ligados (todos, se n >= 64).
std::uint64_t primeiros_bits(std::size_t n) {
#if defined(__AVX2__)
    return _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(n < 64 ? n : 64));
#else
    return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
#endif
}

// Zeros a direita, 64 para zero, sem desvio com BMI.
std::int64_t zeros_a_direita(std::uint64_t x) {
#if defined(__AVX2__)
    return static_cast<std::int64_t>(_tzcnt_u64(x));
#else
    return x == 0 ? 64 : __builtin_ctzll(x);
#endif
}

// Posicao do bit 1 mais alto; 0 para zero.
std::int64_t bit_mais_alto(std::uint64_t x) {
    return 63 - __builtin_clzll(x | 1U);
}

// a se c, senao b, sem desvio.
std::int64_t escolher(bool c, std::int64_t a, std::int64_t b) {
    const std::int64_t m = -static_cast<std::int64_t>(c);
    return (a & m) | (b & ~m);
}

constexpr std::size_t LARGURA = sizeof(vetor);
constexpr std::size_t VETORES_POR_BLOCO = 64 / LARGURA;

// NUL, '\n' e bytes de palavra (o que nao e separador) dos 64 bytes a partir
// de p, um bit por byte.
struct mascaras {
    std::uint64_t nul;
    std::uint64_t nl;
    std::uint64_t palavra;
};

mascaras classificar(const char *p) {
    mascaras m{0, 0, 0};
    for (std::size_t k = 0; k < VETORES_POR_BLOCO; ++k) {
        const vetor x = carregar(p + LARGURA * k);
        m.nul |= bits(iguais(x, zero())) << (LARGURA * k);
        m.nl |= bits(iguais(x, repetir('\n'))) << (LARGURA * k);
        m.palavra |= bits(nao_separador(x)) << (LARGURA * k);
    }
    return m;
}

unsigned contar_bits(std::uint64_t x) {
    return static_cast<unsigned>(__builtin_popcountll(x));
}

// Os passos de erosao que acham, em 64 bits, uma corrida de r bits 1: apos
// w &= w >> d[0], ..., w &= w >> d[5], o bit i fica ligado so se os r bits a
// partir de i estavam. Cada passo no maximo dobra o comprimento garantido.
struct erosao {
    unsigned d[6];
    std::uint64_t possivel; // zero se r > 64: nenhuma corrida cabe num bloco
};

erosao preparar_erosao(std::int64_t r) {
    erosao e{{0, 0, 0, 0, 0, 0}, r <= 64 ? ~std::uint64_t{0} : 0};
    std::int64_t garantido = 1;
    for (unsigned &d : e.d) {
        const std::int64_t falta = r > 64 ? 0 : r - garantido;
        d = static_cast<unsigned>(falta < garantido ? (falta > 0 ? falta : 0) : garantido);
        garantido += d;
    }
    return e;
}

bool tem_corrida(std::uint64_t w, const erosao &e) {
    w &= e.possivel;
    // Sem std::accumulate: nenhum template da biblioteca entra neste arquivo,
    // para que nada compilado com AVX2 seja usado fora dele.
    for (const unsigned d : e.d) {
        // cppcheck-suppress useStlAlgorithm
        w &= w >> d;
    }
    return w != 0;
}

// Um nibble conta ate 15.
constexpr std::size_t MAX_NIBBLE = 15;

} // namespace

void NOME(contar_separadores)(const char *p, std::size_t n, estatistica *est) {
    // Dois separadores por vetor de contadores: o primeiro no nibble baixo de
    // cada byte, o segundo no alto. Cinco vetores cabem nos registradores (dez
    // nao cabiam), e a cada 15 vetores lidos, antes que um nibble transborde,
    // os nibbles vao para somas de 64 bits.
    vetor somas[NUM_SEPARADORES] = {};
    const vetor alto = repetir(0x10);
    const vetor nibble = repetir(0x0F);
    std::size_t i = 0;
    while (n - i >= LARGURA) {
        vetor par[NUM_SEPARADORES / 2] = {};
        std::size_t vetores = (n - i) / LARGURA;
        vetores = vetores < MAX_NIBBLE ? vetores : MAX_NIBBLE;
        for (const char *q = p + i, *fim = q + vetores * LARGURA; q < fim; q += LARGURA) {
            const vetor x = carregar(q);
            for (std::size_t k = 0; k < NUM_SEPARADORES / 2; ++k) {
                // A comparacao da -1 onde bate: subtrair soma um no nibble baixo.
                par[k] = subtrair(par[k], iguais(x, repetir(SEPARADORES[2 * k])));
                par[k] = somar(par[k], mascarar(iguais(x, repetir(SEPARADORES[2 * k + 1])), alto));
            }
        }
        i += vetores * LARGURA;
        for (std::size_t k = 0; k < NUM_SEPARADORES / 2; ++k) {
            somas[2 * k] = somar64(somas[2 * k], somar_grupos(mascarar(par[k], nibble)));
            somas[2 * k + 1] =
                somar64(somas[2 * k + 1], somar_grupos(mascarar(deslocar4(par[k]), nibble)));
        }
    }
    std::uint64_t total[NUM_SEPARADORES];
    std::uint64_t separadores = 0;
    for (std::size_t k = 0; k < NUM_SEPARADORES; ++k) {
        total[k] = somar_lanes(somas[k]);
        separadores += total[k];
    }
    est->num_espacos += static_cast<std::int64_t>(total[0]);
    est->num_pontos_finais += static_cast<std::int64_t>(total[1]);
    est->num_virgulas += static_cast<std::int64_t>(total[2]);
    est->num_ponto_virgulas += static_cast<std::int64_t>(total[3]);
    est->num_dois_pontos += static_cast<std::int64_t>(total[4]);
    est->num_exclamacoes += static_cast<std::int64_t>(total[5]);
    est->num_interrogacoes += static_cast<std::int64_t>(total[6]);
    est->num_aspas += static_cast<std::int64_t>(total[7]);
    est->num_abr_paren += static_cast<std::int64_t>(total[8]);
    est->num_fecha_paren += static_cast<std::int64_t>(total[9]);
    est->num_caracteres += static_cast<std::int64_t>(separadores);
    est->tam_total_palavras -= static_cast<std::int64_t>(separadores);
    contar_separadores_portatil(p + i, n - i, est); // o resto que nao enche um vetor
}

namespace {

// O estado da varredura de palavras ao longo de uma regiao.
struct varredura_palavras {
    std::uint64_t palavras;
    std::uint64_t anterior; // 1 se o ultimo byte continua a palavra no seguinte
    std::int64_t corrida;   // bytes de palavra seguidos ate o ultimo byte
    std::int64_t recorde;
    bool procurar;
    erosao ligacoes_demais;
    continuacao *c;
};

// Um bloco de 64 bytes, dos quais os bits de validos contam e ultimo e o
// ultimo valido. Inline, para que os blocos cheios (todos validos) saiam
// sem conta nenhuma de mascara.
[[gnu::always_inline]] inline void varrer_64(const char *bloco, std::uint64_t posicao,
                                             std::uint64_t validos, unsigned ultimo,
                                             varredura_palavras *v) {
    const mascaras m = classificar(bloco);
    const std::uint64_t pal = m.palavra & validos;
    // Byte de palavra que nao e '\n': o byte seguinte continua a palavra.
    const std::uint64_t segue = pal & ~m.nl;
    const std::uint64_t inicios = pal & ~((segue << 1U) | v->anterior);
    v->palavras += contar_bits(inicios);
    v->anterior = (segue >> ultimo) & 1U;
    if ((m.nul & validos) != 0) {
        abrir_janela(&v->c->nuls, posicao, posicao + 64);
    }
    if (v->procurar) {
        // Sem desvios: a corrida que vem do bloco anterior e as de dentro deste.
        const std::int64_t inicial = zeros_a_direita(inicios | ~pal);
        const bool longa =
            (v->corrida + inicial > v->recorde) |
            (v->recorde == 0 ? pal != 0 : tem_corrida(segue & (pal >> 1U), v->ligacoes_demais));
        // A corrida que chega ao ultimo byte valido comeca no ultimo inicio.
        const std::int64_t ate_o_fim = static_cast<std::int64_t>(ultimo) + 1;
        const std::int64_t desde_inicio = ate_o_fim - bit_mais_alto(inicios);
        v->corrida = escolher(v->anterior != 0,
                              escolher(inicios == 0, v->corrida + ate_o_fim, desde_inicio), 0);
        if (longa) {
            abrir_janela(&v->c->candidatas,
                         posicao < ALCANCE_CANDIDATA ? 0 : posicao - ALCANCE_CANDIDATA,
                         posicao + 64 + ALCANCE_CANDIDATA);
        }
    }
}

} // namespace

void NOME(varrer_palavras)(const char *p, std::size_t n, std::uint64_t posicao, continuacao *c,
                           estatistica *est) {
    const std::int64_t recorde = est->tam_maior_palavra;
    varredura_palavras v{0, c->anterior, c->corrida, recorde,
                         // Nenhuma linha tem mais de 299 bytes: passado isso nao ha o que procurar.
                         recorde < static_cast<std::int64_t>(ALCANCE_CANDIDATA),
                         // Uma corrida de recorde + 1 bytes tem recorde ligacoes entre vizinhos.
                         preparar_erosao(recorde), c};
    std::size_t o = 0;
    for (; n - o >= 64; o += 64) {
        varrer_64(p + o, posicao + o, ~std::uint64_t{0}, 63, &v);
    }
    if (o < n) {
        // O resto vai para um bloco completado com um byte de palavra
        // qualquer, que as mascaras depois ignoram.
        char resto[64];
        std::memset(resto, 'a', sizeof resto);
        std::memcpy(resto, p + o, n - o);
        varrer_64(resto, posicao + o, primeiros_bits(n - o), static_cast<unsigned>(n - o - 1), &v);
    }
    c->anterior = v.anterior;
    c->corrida = v.corrida;
    est->num_palavras += static_cast<std::int64_t>(v.palavras);
    est->num_caracteres += static_cast<std::int64_t>(v.palavras);
}

std::size_t NOME(achar_nl)(const char *p, std::size_t limite) {
    // Os cinco blocos sao sempre lidos e o primeiro bit e escolhido sem
    // desvios: o tamanho das linhas varia demais para um laco ser bem previsto.
    auto pos = static_cast<std::int64_t>(JANELA_NL);
    for (std::int64_t k = 4; k >= 0; --k) {
        std::uint64_t nl = 0;
        for (std::size_t v = 0; v < VETORES_POR_BLOCO; ++v) {
            const vetor x = carregar(p + 64 * k + static_cast<std::int64_t>(LARGURA * v));
            nl |= bits(iguais(x, repetir('\n'))) << (LARGURA * v);
        }
        pos = escolher(nl != 0, 64 * k + zeros_a_direita(nl), pos);
    }
    const auto achado = static_cast<std::size_t>(pos);
    return achado < limite ? achado : limite;
}
