// As formas rapidas de varrer uma linha, para os testes e o fuzzer passarem
// todas pelos mesmos casos e as compararem com processar_linha.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "varredura.h"
#include "varredura_nucleos.h"

// Uma forma de varrer linha[0, n); devolve quantos bytes a varredura viu.
struct varredor {
    const char *nome;
    std::size_t (*varrer)(const char *linha, std::size_t n, estatistica *est);
};

// Cada nucleo como a varredura inteira de uma linha: o bloco e a linha so.
template <void (*contar)(const char *, std::size_t, estatistica *),
          void (*palavras)(const char *, std::size_t, std::uint64_t, continuacao *, estatistica *)>
std::size_t nucleo(const char *linha, std::size_t n, estatistica *est) {
    continuacao c;
    iniciar_continuacao(&c);
    contar(linha, n, est);
    palavras(linha, n, 0, &c, est);
    return fechar_linha(linha, n, 0, &c, est);
}

// Os nucleos que esta CPU roda, mais a escolha automatica.
inline std::vector<varredor> varredores_rapidos() {
    std::vector<varredor> v{
        {"portatil", nucleo<contar_separadores_portatil, varrer_palavras_portatil>},
        {"rapida", processar_linha_rapida}};
#if defined(ESTATISTICA_X86)
    v.push_back({"sse2", nucleo<contar_separadores_sse2, varrer_palavras_sse2>});
    if (cpu_tem_avx2()) {
        v.push_back({"avx2", nucleo<contar_separadores_avx2, varrer_palavras_avx2>});
    }
#endif
    return v;
}

// Todos os campos que a varredura e a passagem escrevem, menos a media.
inline bool iguais(const estatistica &a, const estatistica &b) {
    return a.num_espacos == b.num_espacos && a.num_pontos_finais == b.num_pontos_finais &&
           a.num_virgulas == b.num_virgulas && a.num_ponto_virgulas == b.num_ponto_virgulas &&
           a.num_dois_pontos == b.num_dois_pontos && a.num_exclamacoes == b.num_exclamacoes &&
           a.num_interrogacoes == b.num_interrogacoes && a.num_aspas == b.num_aspas &&
           a.num_abr_paren == b.num_abr_paren && a.num_fecha_paren == b.num_fecha_paren &&
           a.num_caracteres == b.num_caracteres && a.num_palavras == b.num_palavras &&
           a.num_linhas == b.num_linhas && a.tam_total_palavras == b.tam_total_palavras &&
           a.tam_maior_palavra == b.tam_maior_palavra &&
           std::strcmp(a.maior_palavra, b.maior_palavra) == 0;
}
