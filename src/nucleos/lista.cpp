// A lista dos nucleos e a escolha de um deles. E o unico lugar que sabe
// quais arquiteturas tem nucleos proprios: o CMake compila os fontes de
// cada uma e define ESTATISTICA_X86 quando compila os do x86-64, e
// ESTATISTICA_NEON quando compila o do aarch64.
#include "nucleos/lista.h"

#include <cstring>

namespace {

bool qualquer_cpu() {
    return true;
}

#if defined(ESTATISTICA_X86)
// AVX2 e as instrucoes de bits que o nucleo AVX2 usa.
bool cpu_tem_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}
#endif

constexpr nucleo LISTA[] = {
#if defined(ESTATISTICA_X86)
    {"avx2", cpu_tem_avx2, varrer_avx2},
    {"sse2", qualquer_cpu, varrer_sse2},
#endif
#if defined(ESTATISTICA_NEON)
    // O NEON faz parte de todo aarch64.
    {"neon", qualquer_cpu, varrer_neon},
#endif
    {"portatil", qualquer_cpu, varrer_portatil},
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
