// Operacoes sobre mascaras de 64 bits, um bit por byte, que a varredura e
// as etapas seguintes usam.
//
// Tudo static: cada fonte tem sua copia, compilada com as suas instrucoes.
// O nucleo AVX2 e compilado com popcnt, tzcnt e bzhi; uma copia dele usada
// fora dali pararia o programa numa CPU sem essas instrucoes.
#pragma once

#include <cstddef>
#include <cstdint>

static inline unsigned contar_bits(std::uint64_t x) {
#if defined(__POPCNT__)
    return static_cast<unsigned>(__builtin_popcountll(x));
#else
    // Sem a instrucao, o compilador chamaria uma funcao da biblioteca.
    x = x - ((x >> 1U) & 0x5555555555555555U);
    x = (x & 0x3333333333333333U) + ((x >> 2U) & 0x3333333333333333U);
    x = (x + (x >> 4U)) & 0x0F0F0F0F0F0F0F0FU;
    return static_cast<unsigned>((x * 0x0101010101010101U) >> 56U);
#endif
}

// Zeros a direita, 64 para zero.
static constexpr unsigned zeros_a_direita(std::uint64_t x) {
    return x == 0 ? 64U : static_cast<unsigned>(__builtin_ctzll(x));
}

// Posicao do bit 1 mais alto; 0 para zero.
static inline unsigned bit_mais_alto(std::uint64_t x) {
    return 63U - static_cast<unsigned>(__builtin_clzll(x | 1U));
}

// Os bits de b em diante (nenhum se b >= 64).
static inline std::uint64_t bits_a_partir(std::size_t b) {
    return b >= 64 ? 0 : ~std::uint64_t{0} << b;
}

// Os bits [lo, hi); lo < 64, hi <= 64.
static inline std::uint64_t bits_entre(std::size_t lo, std::size_t hi) {
    return bits_a_partir(lo) & ~bits_a_partir(hi);
}

// Os bits do grupo de 64 bytes que comeca em base e que caem em [a, b),
// com a < base + 64 e b > base.
static inline std::uint64_t bits_no_grupo(std::size_t base, std::size_t a, std::size_t b) {
    return bits_entre(a > base ? a - base : 0, b - base < 64 ? b - base : 64);
}
