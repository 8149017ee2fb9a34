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
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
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

// Contagens dos nove sinais em campos de 12 bits de dois inteiros, para que
// contar um sinal seja uma soma em registrador e nao uma ida a memoria.
// Cinco sinais no primeiro, quatro no segundo; um campo comporta 4095, mais
// que os bytes de um grupo de blocos (GRUPO).
constexpr unsigned BITS_CAMPO = 12;
constexpr std::uint64_t CAMPO = (std::uint64_t{1} << BITS_CAMPO) - 1;
constexpr std::size_t GRUPO = 4096 - 64;

struct sinais_empacotados {
    std::uint64_t a;
    std::uint64_t b;
};

// A ordem dos campos: . , ; : ! no primeiro inteiro, ? " ( ) no segundo.
constexpr char ORDEM_SINAIS[] = {'.', ',', ';', ':', '!', '?', '"', '(', ')'};

struct tabela_sinais {
    sinais_empacotados de[256];
};

constexpr tabela_sinais montar_tabela() {
    tabela_sinais t{};
    for (unsigned k = 0; k < 9; ++k) {
        sinais_empacotados &inc = t.de[static_cast<unsigned char>(ORDEM_SINAIS[k])];
        if (k < 5) {
            inc.a = std::uint64_t{1} << (BITS_CAMPO * k);
        } else {
            inc.b = std::uint64_t{1} << (BITS_CAMPO * (k - 5));
        }
    }
    return t;
}

constexpr tabela_sinais SINAIS = montar_tabela();

// Conta cada sinal marcado em pont pelo byte na sua posicao em bloco. Os
// quatro primeiros sao contados sem desvio (sem bit, a soma e zero): o numero
// de sinais por bloco varia demais para um laco ser bem previsto, e passar
// de quatro e raro em prosa.
void contar_sinais(const char *bloco, std::uint64_t pont, sinais_empacotados *s) {
    for (int k = 0; k < 4; ++k) {
        const auto pos = static_cast<unsigned>(__builtin_ctzll(pont | (std::uint64_t{1} << 63U)));
        const sinais_empacotados &inc = SINAIS.de[static_cast<unsigned char>(bloco[pos])];
        const std::uint64_t conta = ~std::uint64_t{0} * static_cast<std::uint64_t>(pont != 0);
        s->a += inc.a & conta;
        s->b += inc.b & conta;
        pont &= pont - 1;
    }
    for (; pont != 0; pont &= pont - 1) {
        const sinais_empacotados &inc =
            SINAIS.de[static_cast<unsigned char>(bloco[__builtin_ctzll(pont)])];
        s->a += inc.a;
        s->b += inc.b;
    }
}

// Passa as contagens empacotadas para o registro e as zera.
void despejar_sinais(sinais_empacotados *s, estatistica *est) {
    const auto campo = [](std::uint64_t x, unsigned k) {
        return static_cast<std::int64_t>((x >> (BITS_CAMPO * k)) & CAMPO);
    };
    est->num_pontos_finais += campo(s->a, 0);
    est->num_virgulas += campo(s->a, 1);
    est->num_ponto_virgulas += campo(s->a, 2);
    est->num_dois_pontos += campo(s->a, 3);
    est->num_exclamacoes += campo(s->a, 4);
    est->num_interrogacoes += campo(s->b, 0);
    est->num_aspas += campo(s->b, 1);
    est->num_abr_paren += campo(s->b, 2);
    est->num_fecha_paren += campo(s->b, 3);
    *s = {0, 0};
}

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

// Ha, dentro deste bloco, uma corrida de bytes de palavra maior que o recorde?
// Corridas de 15 ou mais cobrem um byte alinhado inteiro da mascara, o que se
// testa de uma vez; so entao vale a busca exata.
bool corrida_interna(std::uint64_t pal, std::int64_t recorde) {
    constexpr std::uint64_t uns = 0x0101010101010101U;
    constexpr std::uint64_t altos = 0x8080808080808080U;
    if (recorde >= 64) {
        return false;
    }
    if (recorde >= 14 && ((~pal - uns) & pal & altos) == 0) {
        return false;
    }
    return tem_corrida(pal, static_cast<unsigned>(recorde) + 1);
}

} // namespace

std::size_t VARRER_NOME(const char *linha, std::size_t n, estatistica *est) {
    std::uint64_t espacos = 0;
    std::uint64_t separadores = 0;
    std::uint64_t palavras = 0;
    sinais_empacotados sinais{0, 0};
    std::uint64_t anterior = 0; // 1 se o bloco anterior terminou num byte de palavra
    // Corrida de bytes de palavra que chega ao fim do bloco anterior.
    std::int64_t corrida = 0;
    const std::int64_t recorde = est->tam_maior_palavra;
    // Uma linha que nao passa do recorde nao tem palavra maior que ele.
    bool ha_maior = false;
    bool procurar = static_cast<std::int64_t>(n) > recorde;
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
        contar_sinais(linha + o, sep & ~m.espaco, &sinais);
        if (o % 4096 == GRUPO) {
            despejar_sinais(&sinais, est);
        }
        if (procurar) {
            const std::uint64_t fora = ~pal;
            const std::int64_t inicial = fora == 0 ? 64 : __builtin_ctzll(fora);
            if (corrida + inicial > recorde || corrida_interna(pal, recorde)) {
                ha_maior = true;
                procurar = false;
            }
            corrida = fora == 0 ? corrida + 64 : __builtin_clzll(fora);
        }
        if (nul != 0) {
            break;
        }
    }
    // Cada byte varrido e separador ou parte de uma palavra.
    const std::uint64_t bytes_palavra = fim - separadores;
    est->num_espacos += static_cast<std::int64_t>(espacos);
    est->num_caracteres += static_cast<std::int64_t>(separadores + palavras);
    est->num_palavras += static_cast<std::int64_t>(palavras);
    est->tam_total_palavras += static_cast<std::int64_t>(bytes_palavra);
    despejar_sinais(&sinais, est);
    if (ha_maior) {
        examinar_maior(linha, fim, est);
    }
    return fim;
}
