// Nucleo vetorial da varredura: 64 bytes por vez, sem desvio por byte.
//
// Este arquivo e compilado duas vezes: uma com -mavx2 (e as instrucoes de
// bits), que define varrer_avx2, e outra so com o SSE2 de todo x86-64, que
// define varrer_sse2. Tudo aqui, menos essa funcao, fica num namespace
// anonimo, para que nenhum codigo compilado com AVX2 seja usado fora dele.
//
// Cada bloco vira tres mascaras de 64 bits (NUL, espaco, separador) e o resto
// e aritmetica de bits: palavras comecam onde um byte de palavra segue um
// separador ou o inicio da linha; os bytes de palavra somam-se ao total; a
// pontuacao, rara, e contada byte a byte pelas suas posicoes. A maior palavra
// so e procurada de perto quando as mascaras mostram uma corrida de bytes de
// palavra mais longa que o recorde.
#include <cstdint>
#include <immintrin.h>

#include "varredura_nucleos.h"

namespace {

struct mascaras {
    std::uint64_t nul;
    std::uint64_t espaco;
    std::uint64_t separador; // espaco ou um dos nove sinais
};

#if defined(__AVX2__)

std::uint64_t juntar(__m256i baixo, __m256i alto) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(baixo)) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(alto)))
            << 32U);
}

// Todos os separadores estao entre 0x20 e 0x3F: o nibble alto diz a linha da
// tabela ASCII (bit 1 para 0x2_, bit 2 para 0x3_) e o baixo diz quais colunas
// dela sao separadores.
__m256i nao_separador(__m256i x) {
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

mascaras classificar(const char *p) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i espaco = _mm256_set1_epi8(' ');
    return {
        juntar(_mm256_cmpeq_epi8(a, zero), _mm256_cmpeq_epi8(b, zero)),
        juntar(_mm256_cmpeq_epi8(a, espaco), _mm256_cmpeq_epi8(b, espaco)),
        ~juntar(nao_separador(a), nao_separador(b)),
    };
}

#else

// SSE2 nao tem consulta a tabela por byte: compara com cada separador.
constexpr char SEPARADORES[] = {' ', '.', ',', ';', ':', '!', '?', '"', '(', ')'};

__m128i separador(__m128i x) {
    __m128i s = _mm_setzero_si128();
    for (const char c : SEPARADORES) {
        s = _mm_or_si128(s, _mm_cmpeq_epi8(x, _mm_set1_epi8(c)));
    }
    return s;
}

mascaras classificar(const char *p) {
    mascaras m{0, 0, 0};
    for (unsigned k = 0; k < 4; ++k) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16UL * k));
        const unsigned desloc = 16 * k;
        m.nul |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                     _mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128()))))
                 << desloc;
        m.espaco |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                        _mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(' ')))))
                    << desloc;
        m.separador |=
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(separador(x))))
            << desloc;
    }
    return m;
}

#endif

unsigned contar_bits(std::uint64_t x) {
    return static_cast<unsigned>(__builtin_popcountll(x));
}

// Indice de cada sinal no vetor de contagens; 0 para o que nao e sinal.
enum sinal : unsigned char {
    NENHUM,
    PONTO,
    VIRGULA,
    PONTO_VIRGULA,
    DOIS_PONTOS,
    EXCLAMACAO,
    INTERROGACAO,
    ASPAS,
    ABRE_PAREN,
    FECHA_PAREN,
    NUM_SINAIS
};

struct tabela_sinais {
    unsigned char de[256];
};

constexpr tabela_sinais montar_tabela() {
    tabela_sinais t{};
    t.de[static_cast<unsigned char>('.')] = PONTO;
    t.de[static_cast<unsigned char>(',')] = VIRGULA;
    t.de[static_cast<unsigned char>(';')] = PONTO_VIRGULA;
    t.de[static_cast<unsigned char>(':')] = DOIS_PONTOS;
    t.de[static_cast<unsigned char>('!')] = EXCLAMACAO;
    t.de[static_cast<unsigned char>('?')] = INTERROGACAO;
    t.de[static_cast<unsigned char>('"')] = ASPAS;
    t.de[static_cast<unsigned char>('(')] = ABRE_PAREN;
    t.de[static_cast<unsigned char>(')')] = FECHA_PAREN;
    return t;
}

constexpr tabela_sinais SINAIS = montar_tabela();

// Ha em w uma corrida de pelo menos r bits 1 (1 <= r <= 64)? Cada passo
// deixa ligado o bit i so se os k bits a partir de i estao ligados.
bool tem_corrida(std::uint64_t w, unsigned r) {
    unsigned k = 1;
    while (2 * k <= r) {
        w &= w >> k;
        k *= 2;
    }
    w &= w >> (r - k);
    return w != 0;
}

} // namespace

std::size_t VARRER_NOME(const char *linha, std::size_t n, estatistica *est) {
    std::uint64_t espacos = 0;
    std::uint64_t separadores = 0;
    std::uint64_t palavras = 0;
    std::uint64_t bytes_palavra = 0;
    std::int64_t sinais[NUM_SINAIS] = {};
    std::uint64_t anterior = 0; // 1 se o bloco anterior terminou num byte de palavra
    // Corrida de bytes de palavra que chega ao fim do bloco anterior.
    std::int64_t corrida = 0;
    const std::int64_t recorde = est->tam_maior_palavra;
    bool ha_maior = false;
    std::size_t fim = n;
    for (std::size_t o = 0; o < n; o += 64) {
        const mascaras m = classificar(linha + o);
        const std::size_t resto = n - o;
        std::uint64_t validos = resto >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << resto) - 1;
        const std::uint64_t nul = m.nul & validos;
        if (nul != 0) {
            validos = (nul & (~nul + 1)) - 1; // so o que vem antes do primeiro NUL
            fim = o + static_cast<std::size_t>(__builtin_ctzll(nul));
        }
        const std::uint64_t sep = m.separador & validos;
        const std::uint64_t pal = ~m.separador & validos;
        const std::uint64_t inicios = pal & ~((pal << 1U) | anterior);
        anterior = pal >> 63U;
        espacos += contar_bits(m.espaco & validos);
        separadores += contar_bits(sep);
        palavras += contar_bits(inicios);
        bytes_palavra += contar_bits(pal);
        for (std::uint64_t pont = sep & ~m.espaco; pont != 0; pont &= pont - 1) {
            const auto c =
                static_cast<unsigned char>(linha[o + static_cast<unsigned>(__builtin_ctzll(pont))]);
            ++sinais[SINAIS.de[c]];
        }
        if (!ha_maior) {
            const std::uint64_t fora = ~pal;
            // cppcheck-suppress knownConditionTrueFalse ; ~pal e 0 num bloco so de palavra
            const std::int64_t inicial = fora == 0 ? 64 : __builtin_ctzll(fora);
            ha_maior = corrida + inicial > recorde ||
                       (recorde < 64 && tem_corrida(pal, static_cast<unsigned>(recorde) + 1));
            corrida = fora == 0 ? corrida + 64 : __builtin_clzll(fora);
        }
        if (nul != 0) {
            break;
        }
    }
    est->num_espacos += static_cast<std::int64_t>(espacos);
    est->num_caracteres += static_cast<std::int64_t>(separadores + palavras);
    est->num_palavras += static_cast<std::int64_t>(palavras);
    est->tam_total_palavras += static_cast<std::int64_t>(bytes_palavra);
    est->num_pontos_finais += sinais[PONTO];
    est->num_virgulas += sinais[VIRGULA];
    est->num_ponto_virgulas += sinais[PONTO_VIRGULA];
    est->num_dois_pontos += sinais[DOIS_PONTOS];
    est->num_exclamacoes += sinais[EXCLAMACAO];
    est->num_interrogacoes += sinais[INTERROGACAO];
    est->num_aspas += sinais[ASPAS];
    est->num_abr_paren += sinais[ABRE_PAREN];
    est->num_fecha_paren += sinais[FECHA_PAREN];
    if (ha_maior) {
        examinar_maior(linha, fim, est);
    }
    return fim;
}
