// Etapa 2, a varredura do bloco: cada bloco que o leitor traz passa uma
// vez, trecho a trecho, pelo nucleo escolhido: na linha de execucao que o
// leu (o preparo do leitor), adiante, enquanto o eco trabalha no anterior,
// e na principal o que aquela nao acabou; ou, com poucos processadores, na
// principal, cada trecho logo antes do eco dele.
//
// Consome: os bytes novos de cada bloco_lido; e a dica do recorde, o tamanho
//   da maior palavra que o eco ja achou. E a unica volta para tras no fluxo:
//   com ela o nucleo aponta so os grupos onde pode haver uma palavra maior,
//   e o eco so examina as linhas que tocam um deles.
// Produz: as marcas de cada buffer do leitor (por grupo de 64 bytes, e um
//   resumo por trecho), que as etapas seguintes so leem; e as somas cruas da
//   regra do bloco.
// Dono de: varredura. Um bloco de cada vez, na ordem: quem varre um bloco
//   so comeca depois que o anterior foi varrido, e as somas so sao lidas
//   depois do ultimo.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "1_leitor.h"
#include "nucleos/lista.h"

struct varredura {
    const nucleo *n;
    // Escrita depois do eco de cada trecho, enquanto esta varre adiante, e
    // por isso atrasada: so menor que o recorde de verdade (ele so cresce),
    // e com um recorde menor o nucleo aponta grupos a mais, nunca a menos.
    const std::atomic<std::int64_t> *dica_recorde;
    rastro_nucleo rastro;
    somas_bloco somas;
    // As marcas andam com os bytes: as de cada buffer do leitor.
    marcas_bloco marcas[NUM_BUFFERS_LEITURA];
};

void iniciar_varredura(varredura *v, const nucleo *n,
                       const std::atomic<std::int64_t> *dica_recorde);

// O fim do trecho que comeca em ini, num bloco cujos bytes validos acabam em
// fim: os trechos sao alinhados ao comeco do buffer.
inline std::size_t fim_do_trecho(std::size_t ini, std::size_t fim) {
    const std::size_t fim_trecho = (ini / TAM_TRECHO + 1) * TAM_TRECHO;
    return fim_trecho < fim ? fim_trecho : fim;
}

// Leva as marcas dos grupos da sobra do buffer de onde ela veio para o de b.
void receber_sobra(varredura *v, const bloco_lido *b);

// Varre o trecho de b que comeca em ini (o primeiro byte novo, ou o fim do
// trecho anterior) e devolve o fim dele: o do trecho ou o de b. O anterior
// ja foi varrido.
std::size_t varrer_trecho(varredura *v, const bloco_lido *b, std::size_t ini);

// Varre os bytes novos de b, trecho a trecho, desde 'desde' (b->novos, ou o
// fim de um trecho onde outra chamada parou), e devolve ate onde foi: b->fim,
// ou o fim do ultimo trecho varrido antes que pare (se nao e nulo) ficasse
// verdadeiro. Desde b->novos, primeiro recebe a sobra. E o preparo dos
// blocos do leitor.
std::size_t varrer_bloco(varredura *v, const bloco_lido *b, std::size_t desde,
                         const std::atomic<bool> *pare);

inline std::size_t preparar_varrendo(void *v, const bloco_lido *b, std::size_t desde,
                                     const std::atomic<bool> *pare) {
    return varrer_bloco(static_cast<varredura *>(v), b, desde, pare);
}

// As marcas do bloco, depois de varrido.
inline const marcas_bloco *marcas_do_bloco(const varredura *v, const bloco_lido *b) {
    return &v->marcas[b->buffer];
}
