// A lista dos nucleos e a escolha de um deles. E o unico lugar que sabe
// quais arquiteturas tem nucleos proprios: o CMake compila os fontes de
// cada uma e define ESTATISTICA_X86 quando compila os do x86-64, e
// ESTATISTICA_NEON quando compila o do aarch64.
#include "nucleos/lista.h"

#include <cstring>

#if defined(ESTATISTICA_X86)
#include <cpuid.h>
#endif

namespace {

bool qualquer_cpu() {
    return true;
}

#if defined(ESTATISTICA_X86)
// O sistema guarda e restaura, a cada troca de linha de execucao, os
// registradores que o AVX-512 usa: as mascaras k, a metade alta dos zmm0-15 e
// os zmm16-31 (bits 5, 6 e 7 do XCR0), alem do SSE e do AVX (bits 1 e 2). Sem
// isso a CPU nega as instrucoes, ainda que as tenha. O __builtin_cpu_supports
// do gcc e do clang ja confere o XCR0 antes de dizer que ha AVX-512, mas aqui
// nao se depende disso. O xgetbv so existe com o OSXSAVE ligado.
bool sistema_guarda_zmm() {
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0) {
        return false;
    }
    unsigned xcr0 = 0;
    unsigned alto = 0;
    __asm__("xgetbv" : "=a"(xcr0), "=d"(alto) : "c"(0));
    constexpr unsigned SSE_AVX_E_AVX512 = 0xE6;
    return (xcr0 & SSE_AVX_E_AVX512) == SSE_AVX_E_AVX512;
}

// O PREFETCHW, que o __builtin_cpu_supports do gcc 12 nao conhece: toda CPU
// com AVX-512 o tem, mas nao custa conferir.
bool cpu_tem_prefetchw() {
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    return __get_cpuid(0x80000001, &a, &b, &c, &d) != 0 && (c & bit_PRFCHW) != 0;
}

// Cada extensao do AVX-512 que o nucleo usa (avx512.cpp), o GFNI, as
// instrucoes de bits e o PREFETCHW.
bool cpu_tem_avx512() {
    __builtin_cpu_init();
    return sistema_guarda_zmm() && __builtin_cpu_supports("avx512f") &&
           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512vbmi") &&
           __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("avx512vpopcntdq") &&
           __builtin_cpu_supports("avx512bitalg") && __builtin_cpu_supports("gfni") &&
           __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("popcnt") && cpu_tem_prefetchw();
}

// AVX2 e as instrucoes de bits que o nucleo AVX2 usa.
bool cpu_tem_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}
#endif

constexpr nucleo LISTA[] = {
#if defined(ESTATISTICA_X86)
    {"avx512", cpu_tem_avx512, varrer_avx512, contar_marcados_avx512},
    {"avx2", cpu_tem_avx2, varrer_avx2, contar_marcados_avx2},
    {"sse2", qualquer_cpu, varrer_sse2, contar_marcados_sse2},
#endif
#if defined(ESTATISTICA_NEON)
    // O NEON faz parte de todo aarch64.
    {"neon", qualquer_cpu, varrer_neon, contar_marcados_neon},
#endif
    {"portatil", qualquer_cpu, varrer_portatil, contar_marcados_portatil},
};

const nucleo *escolher() {
#if defined(ESTATISTICA_NUCLEO)
    // O build pediu um nucleo pelo nome (para medir o portatil num x86, por
    // exemplo); o CMake ja conferiu que ele existe.
    for (const nucleo &n : LISTA) {
        if (std::strcmp(n.nome, ESTATISTICA_NUCLEO) == 0) {
            return &n;
        }
    }
#endif
    for (const nucleo &n : LISTA) {
        // cppcheck-suppress useStlAlgorithm
        if (n.roda_nesta_cpu()) {
            return &n;
        }
    }
    return &LISTA[std::size(LISTA) - 1];
}

} // namespace

std::span<const nucleo> nucleos() {
    return LISTA;
}

const nucleo *nucleo_escolhido() {
    // Sem guardar numa estatica: a guarda dela puxaria a libstdc++, e o
    // programa escolhe uma vez so, no comeco da passagem.
    return escolher();
}
