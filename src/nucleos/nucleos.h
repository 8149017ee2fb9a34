// A varredura do bloco: cada bloco lido passa uma vez, inteiro, por um
// nucleo, antes de qualquer linha ser cortada dele. O nucleo soma o que nao
// depende de onde as linhas comecam (separadores e inicios de palavra) e
// anota, em marcas, o que as etapas seguintes consomem: onde estao os '\n',
// os NULs, os separadores, os inicios de palavra e os grupos de 64 bytes
// onde pode haver uma palavra maior que a maior ate ali.
//
// A regra do bloco: um byte de palavra e qualquer um que nao e separador
// (o NUL tambem), e uma palavra comeca num byte de palavra que segue um
// separador, um '\n' ou o inicio do arquivo. Um "\r\n" cru da as mesmas
// contagens que o "\n" que o leitor entrega no lugar dele. O que depende do
// corte das linhas (o corte aos 299 bytes e o NUL, que esconde o resto da
// linha) fica para a correcao por linha.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "separadores.h"
#include "tamanhos.h"

// O que a varredura anota sobre 64 bytes do buffer, um bit por byte.
struct marcas {
    std::uint64_t nl;
    std::uint64_t nul;
    std::uint64_t separador;
    std::uint64_t espaco; // o separador mais comum, a parte: conta-se sem olhar os bytes
    std::uint64_t inicio; // inicios de palavra pela regra do bloco
};

// As marcas do buffer inteiro do leitor: o grupo k cobre os bytes
// [64k, 64k + 64).
struct marcas_bloco {
    marcas de[NUM_MARCAS];
    // 1 onde uma corrida de bytes de palavra passa da maior palavra de
    // quando o bloco foi varrido: so linhas que tocam um desses grupos
    // podem ter uma palavra maior.
    std::uint8_t candidata[NUM_MARCAS];
    bool com_nul;       // algum grupo valido tem NUL
    bool com_candidata; // algum grupo valido e candidato
};

// O que o nucleo leva de uma chamada para a seguinte.
struct rastro_nucleo {
    std::uint64_t anterior; // 1 se o ultimo byte varrido continua uma palavra
    // A corrida que chega a ele, de bytes que podem estar numa palavra
    // visivel: de palavra e nao NUL, que nenhuma palavra visivel contem.
    std::uint64_t anterior_na_corrida;
    std::int64_t corrida;
};

// As somas da regra do bloco, ao longo do arquivo inteiro.
struct somas_bloco {
    contagem_separadores separadores;
    std::uint64_t inicios;
};

// Quem soma sinais um a um pela classe usa jogos de contadores alternados,
// para que sinais seguidos iguais nao esperem um pelo outro.
constexpr unsigned JOGOS_DE_SINAIS = 4;

// O que a regra do bloco contou nos trechos que um NUL escondeu, e que a
// passagem desconta no fim. Os sinais vao pela classe de cada um, em jogos;
// a posicao a mais, a da classe PALAVRA, recebe os zeros de quem soma sem
// desvio.
struct escondidos {
    std::uint64_t sinais[JOGOS_DE_SINAIS][NUM_SEPARADORES + 1];
    std::uint64_t inicios;
};

// Se ha um NUL em dados[ini, fim_texto), soma em e o que a regra do bloco
// contou dele ate fim, pelas marcas, e devolve a posicao dele; se nao,
// devolve fim_texto. As marcas de [ini, fim) ja estao anotadas.
using funcao_descontar = std::size_t (*)(const char *dados, const marcas_bloco *m,
                                         std::size_t ini, std::size_t fim_texto, std::size_t fim,
                                         escondidos *e);

// Varre dados[ini, fim) e anota as marcas dos grupos que o trecho toca. Os
// bytes de dados antes de ini, no mesmo grupo, sao validos e ja foram
// varridos; a leitura vai ate o fim do grupo de fim, dentro da folga.
// recorde e o tamanho da maior palavra ate aqui.
using funcao_varrer = void (*)(const char *dados, std::size_t ini, std::size_t fim,
                               std::int64_t recorde, rastro_nucleo *r, somas_bloco *s,
                               marcas_bloco *m);

// Cada nucleo, no fonte de mesmo nome; so a lista os chama, e so os que
// esta arquitetura compila.
void varrer_portatil(const char *dados, std::size_t ini, std::size_t fim, std::int64_t recorde,
                     rastro_nucleo *r, somas_bloco *s, marcas_bloco *m);
void varrer_sse2(const char *dados, std::size_t ini, std::size_t fim, std::int64_t recorde,
                 rastro_nucleo *r, somas_bloco *s, marcas_bloco *m);
void varrer_avx2(const char *dados, std::size_t ini, std::size_t fim, std::int64_t recorde,
                 rastro_nucleo *r, somas_bloco *s, marcas_bloco *m);
void varrer_neon(const char *dados, std::size_t ini, std::size_t fim, std::int64_t recorde,
                 rastro_nucleo *r, somas_bloco *s, marcas_bloco *m);
std::size_t descontar_portatil(const char *dados, const marcas_bloco *m, std::size_t ini,
                               std::size_t fim_texto, std::size_t fim, escondidos *e);
std::size_t descontar_sse2(const char *dados, const marcas_bloco *m, std::size_t ini,
                           std::size_t fim_texto, std::size_t fim, escondidos *e);
std::size_t descontar_avx2(const char *dados, const marcas_bloco *m, std::size_t ini,
                           std::size_t fim_texto, std::size_t fim, escondidos *e);
std::size_t descontar_neon(const char *dados, const marcas_bloco *m, std::size_t ini,
                           std::size_t fim_texto, std::size_t fim, escondidos *e);

struct nucleo {
    const char *nome;
    bool (*roda_nesta_cpu)();
    funcao_varrer varrer;
    // O desconto do que um NUL esconde, compilado com as mesmas instrucoes.
    funcao_descontar descontar;
};

// Todos os nucleos compilados para esta arquitetura, do melhor para o pior;
// o ultimo, o portatil, roda em qualquer CPU.
std::span<const nucleo> nucleos();

// O nucleo que a passagem usa, escolhido uma vez: o primeiro da lista que
// esta CPU roda, ou o que o build forcou.
const nucleo *nucleo_escolhido();
