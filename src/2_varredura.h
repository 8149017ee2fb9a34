// Etapa 2, a varredura do bloco: cada bloco que o leitor traz passa uma
// vez, trecho a trecho, pelo nucleo escolhido: na linha de execucao que o
// leu (o preparo do leitor), adiante, enquanto o eco trabalha no anterior,
// e na principal o que aquela nao acabou; ou, com poucos processadores, na
// principal, cada trecho logo antes do eco dele.
//
// A varredura de um bloco nao espera a do anterior: o que o nucleo leva de
// um byte ao seguinte (o rastro) sai dos ultimos bytes do anterior, que ja
// estao na sobra, e cada buffer tem o seu rastro e as suas somas. So as
// marcas da sobra vem da varredura do anterior, e vem no fecho do bloco,
// quando ela ja acabou.
//
// Consome: os bytes novos de cada bloco_lido; e a dica do recorde, o tamanho
//   da maior palavra que o eco ja achou. E a unica volta para tras no fluxo:
//   com ela o nucleo aponta so os grupos onde pode haver uma palavra maior,
//   e o eco so examina as linhas que tocam um deles.
// Produz: as marcas de cada buffer do leitor (por grupo de 64 bytes, e um
//   resumo por trecho), que as etapas seguintes so leem; e as somas cruas da
//   regra do bloco.
// Dono de: varredura. Cada buffer e varrido por uma linha de cada vez (a
//   de fundo e depois a principal); o fecho de cada bloco e na principal, na
//   ordem; as somas so sao lidas depois do ultimo.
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
    // As marcas andam com os bytes: as de cada buffer do leitor. O rastro e
    // as somas tambem, porque dois buffers podem estar sendo varridos ao
    // mesmo tempo; as somas de cada um so crescem, bloco a bloco.
    marcas_bloco marcas[NUM_BUFFERS_LEITURA];
    rastro_nucleo rastro[NUM_BUFFERS_LEITURA];
    somas_bloco somas[NUM_BUFFERS_LEITURA];
};

void iniciar_varredura(varredura *v, const nucleo *n,
                       const std::atomic<std::int64_t> *dica_recorde);

// O fim do trecho que comeca em ini, num bloco cujos bytes validos acabam em
// fim: os trechos sao alinhados ao comeco do buffer.
inline std::size_t fim_do_trecho(std::size_t ini, std::size_t fim) {
    const std::size_t fim_trecho = (ini / TAM_TRECHO + 1) * TAM_TRECHO;
    return fim_trecho < fim ? fim_trecho : fim;
}

// Antes do primeiro trecho de b: o rastro, dos bytes da sobra (b->sobra),
// e as marcas do grupo onde os novos comecam, limpas para o fecho.
void comecar_bloco(varredura *v, const bloco_lido *b);

// O fecho de b, depois que ele e o anterior foram varridos, antes que o
// buffer do anterior seja reusado: as marcas dos grupos da sobra vem de la,
// e o que ela tem (NUL, candidata) entra nos resumos dos trechos de b.
void receber_sobra(varredura *v, const bloco_lido *b);

// Varre o trecho de b que comeca em ini (o primeiro byte novo, ou o fim do
// trecho anterior) e devolve o fim dele: o do trecho ou o de b. O anterior
// ja foi varrido.
std::size_t varrer_trecho(varredura *v, const bloco_lido *b, std::size_t ini);

// Varre os bytes novos de b, trecho a trecho, desde 'desde' (b->novos, ou o
// fim de um trecho onde outra chamada parou), e devolve ate onde foi: b->fim,
// ou o fim do ultimo trecho varrido antes que pare (se nao e nulo) ficasse
// verdadeiro. Desde b->novos, primeiro comeca o bloco. Com receber_sobra, e
// o preparo dos blocos do leitor.
std::size_t varrer_bloco(varredura *v, const bloco_lido *b, std::size_t desde,
                         const std::atomic<bool> *pare);

inline preparo_bloco preparo_da_varredura(varredura *v) {
    return {[](void *c, const bloco_lido *b, std::size_t desde, const std::atomic<bool> *pare) {
                return varrer_bloco(static_cast<varredura *>(c), b, desde, pare);
            },
            [](void *c, const bloco_lido *b) { receber_sobra(static_cast<varredura *>(c), b); }, v};
}

// As somas cruas de todos os blocos; depois do ultimo.
somas_bloco somas_da_varredura(const varredura *v);

// As marcas do bloco, depois de varrido.
inline const marcas_bloco *marcas_do_bloco(const varredura *v, const bloco_lido *b) {
    return &v->marcas[b->buffer];
}
