// O nucleo AVX-512 do x86-64: um grupo de 64 bytes num registrador zmm, e as
// comparacoes direto em mascaras k de 64 bits, uma por classe.
//
// O que custava era a parte comum, feita grupo a grupo com inteiros de 64
// bits. Aqui os grupos inteiros vao em lotes de oito: as mascaras de cada
// classe dos oito grupos vao para a memoria, saem de la num zmm, uma em cada
// lane de 64 bits, e a regra do bloco, os CR LF e a procura dos candidatos
// sao feitas para os oito de uma vez. O bit que passa de um grupo para o
// seguinte vem da lane anterior (valignq e vpshldq); a corrida que atravessa
// grupos inteiros e uma soma em prefixo das lanes. Os grupos parciais e os
// que sobram de um lote vao pela parte comum de sempre (comum.h).
//
// As somas dos separadores: uma consulta de 64 entradas (vpermb) da a cada
// separador um codigo de um byte, um bit para cada um dos oito sinais; o
// espaco e o ultimo separador levam dois bits cada, e saem das contagens de
// bits das mascaras (veja decodificar). O gf2p8affineqb transpoe os bits de
// cada 8 bytes, e o vpopcntb conta, em cada byte, quantos dos 8 tem cada bit:
// contadores de byte, descarregados em contadores de 16 bits antes de
// transbordar.
//
// Usa AVX512F, BW, VL, CD, VBMI, VBMI2, VPOPCNTDQ, BITALG e GFNI (e POPCNT,
// BMI1 e BMI2 nos inteiros); so roda depois que a CPU confirmou todas
// (lista.cpp). Nada alem de varrer_avx512 e contar_marcados_avx512 sai
// deste objeto.
#include <cstddef>
#include <cstdint>
// Os intrinsecos do AVX-512 do gcc 12 comecam um vetor indefinido com ele
// mesmo (__Y = __Y), e o gcc 12.2 avisa, no lugar de cada um, que ele pode
// nao ter valor; o gcc 12.3 cala o aviso ali dentro, o mesmo que isto faz.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include "nucleos/comum.h"

namespace {

// --- Os codigos dos separadores ---

constexpr std::size_t ULTIMO = NUM_SEPARADORES - 1;
// Os oito sinais entre o espaco e o ultimo, um bit cada, na ordem da lista.
constexpr std::size_t PRIMEIRO_SINAL = ESPACO + 1;
constexpr unsigned SINAIS = 8;
static_assert(PRIMEIRO_SINAL + SINAIS == ULTIMO, "o espaco, os oito sinais, o ultimo");
// Dois bits cada: o espaco nos dos dois primeiros sinais, o ultimo nos dos
// dois seguintes. Com as contagens de bits das mascaras de espaco e de
// separador, cada um sai de volta (decodificar).
constexpr unsigned CODIGO_ESPACO = 0x03;
constexpr unsigned CODIGO_ULTIMO = 0x0C;
static_assert(__builtin_popcount(CODIGO_ESPACO) == 2 && __builtin_popcount(CODIGO_ULTIMO) == 2,
              "decodificar conta com dois bits para o espaco e para o ultimo");

consteval unsigned codigo_de(std::size_t k) {
    return k == ESPACO ? CODIGO_ESPACO : k == ULTIMO ? CODIGO_ULTIMO : 1U << (k - PRIMEIRO_SINAL);
}

// Pelos 6 bits baixos do byte; so vale para bytes abaixo de 0x40.
constexpr unsigned LIMITE_TABELA = 0x40;

struct tabela_64 {
    char de[64];
};

consteval tabela_64 montar_codigos() {
    tabela_64 t{};
    for (std::size_t k = 0; k < NUM_SEPARADORES; ++k) {
        t.de[static_cast<unsigned char>(SEPARADORES[k]) % 64] = static_cast<char>(codigo_de(k));
    }
    return t;
}

constexpr tabela_64 CODIGOS = montar_codigos();

// Os contadores que dao as somas de um trecho: quantas vezes cada bit do
// codigo apareceu, os espacos e os separadores (pelas mascaras).
struct colunas {
    std::uint64_t bit[SINAIS];
    std::uint64_t espacos;
    std::uint64_t separadores;
};

// As somas por separador, a partir das colunas. Cada sinal e a sua coluna
// menos o que o espaco e o ultimo puseram nela; o ultimo sai de que a soma
// das colunas conta o espaco e ele duas vezes, e os separadores uma so.
constexpr void decodificar(const colunas &c, contagem_separadores *s) {
    std::uint64_t soma = 0;
    // Sem std::accumulate: nenhum template da biblioteca entra num nucleo.
    for (const std::uint64_t b : c.bit) {
        // cppcheck-suppress useStlAlgorithm
        soma += b;
    }
    const std::uint64_t ultimos = soma - c.separadores - c.espacos;
    s->de[ESPACO] += c.espacos;
    s->de[ULTIMO] += ultimos;
    for (unsigned j = 0; j < SINAIS; ++j) {
        s->de[PRIMEIRO_SINAL + j] += c.bit[j] - ((CODIGO_ESPACO >> j) & 1U) * c.espacos -
                                     ((CODIGO_ULTIMO >> j) & 1U) * ultimos;
    }
}

// Cada byte: a consulta da um codigo so aos separadores, e o codigo de cada
// um, contado e decodificado sozinho ou junto de outros, da a sua soma.
consteval bool codigos_conferem() {
    colunas varios{};
    contagem_separadores esperado{};
    for (unsigned b = 0; b < 256; ++b) {
        const unsigned codigo =
            b < LIMITE_TABELA ? static_cast<unsigned char>(CODIGOS.de[b % 64]) : 0;
        if ((codigo != 0) != e_separador(static_cast<char>(b))) {
            return false;
        }
        if (codigo == 0) {
            continue;
        }
        colunas um{};
        for (unsigned j = 0; j < SINAIS; ++j) {
            um.bit[j] = (codigo >> j) & 1U;
            // Uma quantidade diferente de cada byte, para que somas trocadas
            // entre dois separadores nao passem.
            varios.bit[j] += static_cast<std::uint64_t>((codigo >> j) & 1U) * (b + 1);
        }
        um.espacos = b == ' ';
        um.separadores = 1;
        varios.espacos += static_cast<std::uint64_t>(b == ' ') * (b + 1);
        varios.separadores += b + 1;
        esperado.de[classe(static_cast<char>(b))] += b + 1;
        contagem_separadores s{};
        decodificar(um, &s);
        for (std::size_t k = 0; k < NUM_SEPARADORES; ++k) {
            if (s.de[k] != (k == classe(static_cast<char>(b)) ? 1U : 0U)) {
                return false;
            }
        }
    }
    contagem_separadores s{};
    decodificar(varios, &s);
    return s == esperado;
}
static_assert(codigos_conferem(), "os codigos tem de dar a tabela de classes e voltar as somas");

// --- Um grupo ---

struct mascaras_k {
    __mmask64 nl;
    __mmask64 cr;
    __mmask64 nul;
    __mmask64 espaco;
    __mmask64 separador;
    __m512i codigo;
};

[[gnu::always_inline]] inline mascaras_k classificar_k(const char *p) {
    const __m512i x = _mm512_loadu_si512(p);
    const __mmask64 baixo = _mm512_cmplt_epu8_mask(x, _mm512_set1_epi8(LIMITE_TABELA));
    const __m512i codigo = _mm512_maskz_permutexvar_epi8(baixo, x, _mm512_loadu_si512(CODIGOS.de));
    return {_mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('\n')),
            _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('\r')),
            _mm512_testn_epi8_mask(x, x),
            _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(SEPARADORES[ESPACO])),
            _mm512_test_epi8_mask(codigo, codigo),
            codigo};
}

// --- As somas ---

// Um byte conta ate 255, e cada grupo soma ate 8 em cada um.
constexpr unsigned MAX_GRUPOS_POR_BYTE = 255 / 8;
// Os contadores de 16 bits so sao lidos no fim da chamada, que nao passa do
// buffer: ate 8 por grupo, em todos os grupos dele, nao transbordam.
static_assert(NUM_MARCAS * 8 <= 0xFFFF, "uma chamada cabe nos contadores de 16 bits");

struct somador {
    __m512i por_byte;       // no byte i de cada lane, os bits i dos codigos dela
    __m512i por_palavra[2]; // os bytes pares e os impares de por_byte
    unsigned grupos;        // somados em por_byte desde a ultima descarga
    colunas c;
    contagem_separadores *total; // onde vao os bytes de grupos parciais
};

// Uma vez so, no fim da chamada.
void descarregar_palavras(somador *sm) {
    // A palavra q de cada lane de por_palavra[par] e a coluna 2q + par.
    const __m512i palavra = _mm512_set1_epi64(0xFFFF);
    for (unsigned q = 0; q < 4; ++q) {
        for (unsigned par = 0; par < 2; ++par) {
            const __m512i v =
                _mm512_and_si512(_mm512_srli_epi64(sm->por_palavra[par], 16 * q), palavra);
            sm->c.bit[2 * q + par] += static_cast<std::uint64_t>(_mm512_reduce_add_epi64(v));
        }
    }
}

void descarregar_bytes(somador *sm) {
    sm->por_palavra[0] = _mm512_add_epi16(sm->por_palavra[0],
                                          _mm512_and_si512(sm->por_byte, _mm512_set1_epi16(0xFF)));
    sm->por_palavra[1] = _mm512_add_epi16(sm->por_palavra[1], _mm512_srli_epi16(sm->por_byte, 8));
    sm->por_byte = _mm512_setzero_si512();
    sm->grupos = 0;
}

[[gnu::always_inline]] inline void somar_codigo(somador *sm, __m512i codigo) {
    // O byte i de cada lane tem o bit i de cada um dos 8 codigos dela: o
    // gf2p8affineqb com a lane como matriz e 1 << i como vetor.
    const __m512i transposto =
        _mm512_gf2p8affine_epi64_epi8(_mm512_set1_epi64(0x8040201008040201), codigo, 0);
    sm->por_byte = _mm512_add_epi8(sm->por_byte, _mm512_popcnt_epi8(transposto));
}

// Soma um grupo so: os codigos dos seus separadores (zero nos outros bytes)
// e as mascaras dos espacos e dos separadores.
[[gnu::always_inline]] inline void somar_grupo(somador *sm, __m512i codigo, __mmask64 espaco,
                                               __mmask64 separador) {
    if (sm->grupos == MAX_GRUPOS_POR_BYTE) {
        descarregar_bytes(sm);
    }
    somar_codigo(sm, codigo);
    ++sm->grupos;
    sm->c.espacos += contar_bits(espaco);
    sm->c.separadores += contar_bits(separador);
}

// A parte comum, para os grupos parciais e os que nao formam um lote: os
// inteiros somam pelos codigos, um parcial, so com os bytes [lo, hi)
// validos, pela tabela.
[[gnu::always_inline]] inline classes_64 classificar(const char *p, unsigned lo, unsigned hi,
                                                     somador *sm) {
    const mascaras_k c = classificar_k(p);
    if (lo == 0 && hi == BYTES_POR_MARCA) {
        somar_grupo(sm, c.codigo, c.espaco, c.separador);
    } else {
        contar_um_a_um(p + lo, hi - lo, sm->total);
    }
    return {c.nl, c.nul, c.espaco, ~c.separador, c.cr};
}

// --- Os lotes de oito grupos inteiros ---

constexpr unsigned LANES = 8;
constexpr unsigned GRUPOS_POR_LOTE = LANES;
static_assert(MAX_GRUPOS_POR_BYTE >= GRUPOS_POR_LOTE, "um lote cabe nos contadores de byte");

// Oito grupos de marcas sao seis zmm inteiros, sem folga entre os grupos.
static_assert(sizeof(marcas) == 6 * sizeof(std::uint64_t), "seis mascaras por grupo, sem folga");

// As tres entradas de vpternlogq: o bit de cada uma na tabela da funcao.
constexpr int A = 0xF0;
constexpr int B = 0xCC;
constexpr int C = 0xAA;

// Cada lane com a anterior: a lane 0 recebe a 7 de antes.
[[gnu::always_inline]] inline __m512i com_anterior(__m512i v, __m512i antes) {
    return _mm512_alignr_epi64(v, antes, LANES - 1);
}
// v << 1, com o bit 63 da lane anterior entrando no bit 0.
[[gnu::always_inline]] inline __m512i um_bit_acima(__m512i v, __m512i antes) {
    return _mm512_shldi_epi64(v, com_anterior(v, antes), 1);
}
[[gnu::always_inline]] inline std::uint64_t lane_7(__m512i v) {
    return static_cast<std::uint64_t>(_mm256_extract_epi64(_mm512_extracti64x4_epi64(v, 1), 3));
}

// Um bit (0 ou 1) no bit 63 de todas as lanes.
[[gnu::always_inline]] inline __m512i no_bit_63(std::uint64_t bit) {
    return _mm512_slli_epi64(_mm512_set1_epi64(static_cast<long long>(bit)), 63);
}

// As seis marcas de oito grupos, cada uma num zmm (uma lane por grupo), vao
// para os oito structs marcas seguidos, 384 bytes. Um scatter por marca
// custava mais que a classificacao inteira; aqui e uma transposicao por
// permutacoes. Primeiro os pares (nl, crlf), (nul, separador) e (espaco,
// inicio), em 128 bits por grupo; cada zmm gravado junta quatro desses
// pedacos de 128 bits, de dois pares por uma permutacao de duas fontes e do
// terceiro por uma permutacao com mascara.
[[gnu::always_inline]] inline void gravar_marcas(marcas *destino, __m512i nl, __m512i crlf,
                                                 __m512i nul, __m512i separador, __m512i espaco,
                                                 __m512i inicio) {
    static_assert(offsetof(marcas, nl) == 0 && offsetof(marcas, crlf) == 8 &&
                      offsetof(marcas, nul) == 16 && offsetof(marcas, separador) == 24 &&
                      offsetof(marcas, espaco) == 32 && offsetof(marcas, inicio) == 40,
                  "a ordem das marcas que a transposicao supoe");
    const __m512i baixo = _mm512_setr_epi64(0, 8, 1, 9, 2, 10, 3, 11);
    const __m512i alto = _mm512_setr_epi64(4, 12, 5, 13, 6, 14, 7, 15);
    const __m512i a[2] = {_mm512_permutex2var_epi64(nl, baixo, crlf),
                          _mm512_permutex2var_epi64(nl, alto, crlf)};
    const __m512i b[2] = {_mm512_permutex2var_epi64(nul, baixo, separador),
                          _mm512_permutex2var_epi64(nul, alto, separador)};
    const __m512i c[2] = {_mm512_permutex2var_epi64(espaco, baixo, inicio),
                          _mm512_permutex2var_epi64(espaco, alto, inicio)};
    // Em 128 bits, de quatro em quatro grupos: a0 b0 c0 a1 | b1 c1 a2 b2 |
    // c2 a3 b3 c3. Os indices de a e b (a de 0 a 7, b de 8 a 15) e os de c.
    const __m512i ab[3] = {_mm512_setr_epi64(0, 1, 8, 9, 0, 0, 2, 3),
                           _mm512_setr_epi64(10, 11, 0, 0, 4, 5, 12, 13),
                           _mm512_setr_epi64(0, 0, 6, 7, 14, 15, 0, 0)};
    const __m512i de_c[3] = {_mm512_setr_epi64(0, 0, 0, 0, 0, 1, 0, 0),
                             _mm512_setr_epi64(0, 0, 2, 3, 0, 0, 0, 0),
                             _mm512_setr_epi64(4, 5, 0, 0, 0, 0, 6, 7)};
    const __mmask8 onde_c[3] = {0x30, 0x0C, 0xC3};
    auto *const m = reinterpret_cast<long long *>(destino);
    for (std::size_t metade = 0; metade < 2; ++metade) {
        for (std::size_t j = 0; j < 3; ++j) {
            const __m512i v = _mm512_mask_permutexvar_epi64(
                _mm512_permutex2var_epi64(a[metade], ab[j], b[metade]), onde_c[j], de_c[j],
                c[metade]);
            _mm512_storeu_si512(m + (3 * metade + j) * 8, v);
        }
    }
}

enum class procura { nenhuma, recorde_zero, erosao, longe_demais };

template <procura modo>
[[gnu::always_inline]] inline std::size_t lotes(const char *dados, std::size_t k, std::size_t ate,
                                                estado_grupos *g, somador *sm, marcas_bloco *mb) {
    // O que passa de um grupo para o seguinte, no bit 63 da lane 7.
    __m512i segue_antes = no_bit_63(g->anterior);
    __m512i cr_antes = no_bit_63(g->anterior_cr);
    __m512i corre_antes = no_bit_63(g->anterior_na_corrida);
    // A corrida que chega ao fim do grupo anterior, em todas as lanes.
    __m512i corrida = _mm512_set1_epi64(g->corrida);
    const __m512i recorde = _mm512_set1_epi64(g->recorde);
    __m128i passo[6];
    for (unsigned j = 0; j < 6; ++j) {
        passo[j] = _mm_cvtsi32_si128(static_cast<int>(g->ligacoes_demais.d[j]));
    }
    const __m512i um = _mm512_set1_epi64(1);
    __m512i inicios = _mm512_setzero_si512();
    __m512i nls = _mm512_setzero_si512();
    __m512i espacos = _mm512_setzero_si512();
    __m512i separadores = _mm512_setzero_si512();
    __m512i nuls = _mm512_setzero_si512();
    __mmask8 candidatas = 0;
    // As mascaras de cada grupo vao para a memoria e voltam num zmm por
    // classe: nao ha instrucao que ponha uma mascara k numa lane. O lote
    // seguinte e classificado antes que este seja lido de volta: lidas logo
    // depois de gravadas, as oito mascaras de um zmm esperariam as oito
    // gravacoes sairem para o cache.
    __mmask64 t[2][5][LANES];
    const auto classificar_lote = [&](std::size_t primeiro, __mmask64(*destino)[LANES]) {
        if (sm->grupos + GRUPOS_POR_LOTE > MAX_GRUPOS_POR_BYTE) {
            descarregar_bytes(sm);
        }
        for (unsigned i = 0; i < LANES; ++i) {
            const mascaras_k c = classificar_k(dados + (primeiro + i) * BYTES_POR_MARCA);
            _store_mask64(&destino[0][i], c.nl);
            _store_mask64(&destino[1][i], c.cr);
            _store_mask64(&destino[2][i], c.nul);
            _store_mask64(&destino[3][i], c.espaco);
            _store_mask64(&destino[4][i], c.separador);
            somar_codigo(sm, c.codigo);
        }
        sm->grupos += GRUPOS_POR_LOTE;
    };
    unsigned atual = 0;
    if (k + GRUPOS_POR_LOTE <= ate) {
        classificar_lote(k, t[atual]);
    }
    for (; k + GRUPOS_POR_LOTE <= ate; k += GRUPOS_POR_LOTE, atual ^= 1U) {
        if (k + std::size_t{2} * GRUPOS_POR_LOTE <= ate) {
            classificar_lote(k + GRUPOS_POR_LOTE, t[atual ^ 1U]);
        }
        const __m512i nl = _mm512_loadu_si512(t[atual][0]);
        const __m512i cr = _mm512_loadu_si512(t[atual][1]);
        const __m512i nul = _mm512_loadu_si512(t[atual][2]);
        const __m512i espaco = _mm512_loadu_si512(t[atual][3]);
        const __m512i separador = _mm512_loadu_si512(t[atual][4]);
        // A regra do bloco: byte de palavra que nao segue um byte de palavra
        // que nao e '\n'.
        const __m512i segue = _mm512_ternarylogic_epi64(separador, nl, nl, ~(A | B) & 0xFF);
        const __m512i seguidos = um_bit_acima(segue, segue_antes);
        const __m512i inicio =
            _mm512_ternarylogic_epi64(separador, seguidos, seguidos, ~(A | B) & 0xFF);
        const __m512i crlf = _mm512_and_si512(nl, um_bit_acima(cr, cr_antes));
        segue_antes = segue;
        cr_antes = cr;
        inicios = _mm512_add_epi64(inicios, _mm512_popcnt_epi64(inicio));
        nls = _mm512_add_epi64(nls, _mm512_popcnt_epi64(nl));
        espacos = _mm512_add_epi64(espacos, _mm512_popcnt_epi64(espaco));
        separadores = _mm512_add_epi64(separadores, _mm512_popcnt_epi64(separador));
        nuls = _mm512_or_si512(nuls, nul);
        // As marcas de um lote sao seis linhas de 64 bytes (static_assert
        // acima), alinhadas.
        static_assert(GRUPOS_ADIANTE % GRUPOS_POR_LOTE == 0);
        adiantar_marcas(mb, k, 6);
        gravar_marcas(&mb->de[k], nl, crlf, nul, separador, espaco, inicio);

        __mmask8 longa = 0;
        if constexpr (modo != procura::nenhuma) {
            // As corridas que podem ter uma palavra visivel (comum.h).
            const __m512i corre =
                _mm512_ternarylogic_epi64(separador, nul, crlf, ~(A | B | C) & 0xFF);
            const __m512i corre_segue = _mm512_andnot_si512(nl, corre);
            const __m512i comecos =
                _mm512_andnot_si512(um_bit_acima(corre_segue, corre_antes), corre);
            corre_antes = corre_segue;
            // Os bytes da corrida que vem de antes: os zeros a direita de
            // comecos | ~corre, pela contagem de bits de (x - 1) & ~x.
            const __m512i x = _mm512_ternarylogic_epi64(comecos, corre, corre, (A | ~B) & 0xFF);
            const __m512i inicial =
                _mm512_popcnt_epi64(_mm512_andnot_si512(x, _mm512_sub_epi64(x, um)));
            __mmask8 dentro = 0;
            if constexpr (modo == procura::recorde_zero) {
                dentro = _mm512_test_epi64_mask(corre, corre);
            } else if constexpr (modo == procura::erosao) {
                __m512i w = _mm512_and_si512(corre_segue, _mm512_srli_epi64(corre, 1));
                for (const __m128i d : passo) {
                    w = _mm512_and_si512(w, _mm512_srl_epi64(w, d));
                }
                dentro = _mm512_test_epi64_mask(w, w);
            }
            // A corrida que chega ao fim de cada grupo: o que vem do ultimo
            // comeco dele, ou a do grupo anterior mais 64 num grupo sem
            // comeco, que a corrida atravessa inteiro. Uma soma em prefixo,
            // em tres passos, que para onde um grupo nao e atravessado; antes
            // da lane 0, a corrida de antes do lote, que ja esta completa.
            // O bit 63 de cada lane: o sinal dela.
            const __mmask8 chega = _mm512_cmplt_epi64_mask(corre_segue, _mm512_setzero_si512());
            __mmask8 atravessa = chega & _mm512_testn_epi64_mask(comecos, comecos);
            __m512i soma =
                _mm512_maskz_add_epi64(chega, _mm512_lzcnt_epi64(_mm512_or_si512(comecos, um)), um);
            soma =
                _mm512_mask_add_epi64(soma, atravessa, soma, _mm512_alignr_epi64(soma, corrida, 7));
            atravessa &= static_cast<__mmask8>(atravessa << 1U);
            soma =
                _mm512_mask_add_epi64(soma, atravessa, soma, _mm512_alignr_epi64(soma, corrida, 6));
            atravessa &= static_cast<__mmask8>(atravessa << 2U);
            soma =
                _mm512_mask_add_epi64(soma, atravessa, soma, _mm512_alignr_epi64(soma, corrida, 4));
            const __m512i antes = _mm512_alignr_epi64(soma, corrida, 7);
            corrida = _mm512_permutexvar_epi64(_mm512_set1_epi64(7), soma);
            longa = dentro | _mm512_cmpgt_epi64_mask(_mm512_add_epi64(antes, inicial), recorde);
            candidatas |= longa;
        }
        _mm_storel_epi64(reinterpret_cast<__m128i *>(mb->candidata + k),
                         _mm_maskz_mov_epi8(longa, _mm_set1_epi8(1)));
    }
    g->anterior = lane_7(segue_antes) >> 63U;
    g->anterior_cr = lane_7(cr_antes) >> 63U;
    if constexpr (modo != procura::nenhuma) {
        g->anterior_na_corrida = lane_7(corre_antes) >> 63U;
        g->corrida = static_cast<std::int64_t>(lane_7(corrida));
    }
    g->inicios += static_cast<std::uint64_t>(_mm512_reduce_add_epi64(inicios));
    g->nls += static_cast<std::uint64_t>(_mm512_reduce_add_epi64(nls));
    sm->c.espacos += static_cast<std::uint64_t>(_mm512_reduce_add_epi64(espacos));
    sm->c.separadores += static_cast<std::uint64_t>(_mm512_reduce_add_epi64(separadores));
    g->com_nul |= _mm512_test_epi64_mask(nuls, nuls) != 0;
    g->com_candidata |= candidatas != 0;
    return k;
}

// Alinhada a 64 bytes: sem isto, os lacos dela andavam com o resto do
// programa, e uma mudanca em outra etapa, que a deslocava 16 ou 32 bytes,
// mudava o tempo do programa de 6 a 17%.
[[gnu::aligned(64)]] std::size_t varrer_lotes(const char *dados, std::size_t k, std::size_t ate,
                                              estado_grupos *g, somador *sm, marcas_bloco *mb) {
    if (k + GRUPOS_POR_LOTE > ate) {
        return k;
    }
    if (!g->procurar) {
        return lotes<procura::nenhuma>(dados, k, ate, g, sm, mb);
    }
    if (g->recorde == 0) {
        return lotes<procura::recorde_zero>(dados, k, ate, g, sm, mb);
    }
    if (g->ligacoes_demais.possivel == 0) {
        return lotes<procura::longe_demais>(dados, k, ate, g, sm, mb);
    }
    return lotes<procura::erosao>(dados, k, ate, g, sm, mb);
}

} // namespace

void varrer_avx512(const char *dados, std::size_t ini, std::size_t fim, std::int64_t recorde,
                   rastro_nucleo *r, somas_bloco *s, marcas_bloco *m) {
    somador sm{};
    sm.total = &s->separadores;
    varrer_grupos<somador, classificar, varrer_lotes>(dados, ini, fim, recorde, r, s, &sm, m);
    descarregar_bytes(&sm);
    descarregar_palavras(&sm);
    decodificar(sm.c, &s->separadores);
}

// Um grupo inteiro por vez, pela mesma consulta e pelos mesmos contadores da
// varredura, so com os bytes marcados: o custo e o de um grupo, com quantos
// sinais ele tiver.
void contar_marcados_avx512(const char *dados, const marcas_bloco *m, const grupo_marcado *lista,
                            std::size_t n, contagem_marcada *c) {
    somador sm{};
    sm.total = &c->separadores;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t k = lista[i].grupo;
        const __mmask64 bits = lista[i].bits;
        const mascaras_k g = classificar_k(dados + k * BYTES_POR_MARCA);
        somar_grupo(&sm, _mm512_maskz_mov_epi8(bits, g.codigo), g.espaco & bits,
                    g.separador & bits);
        c->inicios += contar_bits(m->de[k].inicio & bits);
    }
    descarregar_bytes(&sm);
    descarregar_palavras(&sm);
    decodificar(sm.c, &c->separadores);
}
