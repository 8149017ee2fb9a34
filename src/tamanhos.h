// Os tamanhos de que o leitor, a varredura e o eco dependem, num lugar so,
// amarrados uns aos outros.
#pragma once

#include <cstddef>

// Uma linha entregue: ate 299 bytes de texto e o NUL que a termina.
constexpr std::size_t TAM_LINHA = 300;

// Maior pedaco que o programa entrega como uma linha; uma linha maior vira
// varios.
constexpr std::size_t MAX_PEDACO = TAM_LINHA - 1;

// Nenhuma palavra passa de um pedaco, e a maior cabe inteira no registro.
constexpr std::size_t MAX_PALAVRA = MAX_PEDACO;
constexpr std::size_t TAM_PALAVRA = MAX_PALAVRA + 1;

// Quanto o leitor pede ao sistema de cada vez. Cada bloco e uma troca com a
// leitura de fundo, que acorda outra linha de execucao: blocos maiores, menos
// trocas. Com tres deles, as marcas e os tres buffers da saida, o pico fica
// abaixo de 4 MiB.
constexpr std::size_t TAM_BLOCO = std::size_t{256} * 1024;

// O bloco lido e varrido e cortado em trechos deste tamanho: as linhas de
// um trecho sao cortadas logo depois de ele ser varrido, enquanto seus bytes
// e marcas ainda estao no cache mais proximo.
constexpr std::size_t TAM_TRECHO = std::size_t{16} * 1024;
static_assert(TAM_BLOCO % TAM_TRECHO == 0);

// A varredura do bloco anota o que ve em marcas de 64 bits, uma por grupo
// de 64 bytes do buffer, alinhados ao inicio dele.
constexpr std::size_t BYTES_POR_MARCA = 64;

static_assert(TAM_TRECHO % BYTES_POR_MARCA == 0, "um trecho acaba no fim de um grupo");

// O mais que a etapa das linhas deixa sem entregar no fim de um bloco: um
// pedaco terminado em CR, que pode ser de um CR LF partido entre dois blocos
// (proxima_do_resto). O leitor guarda sempre esse tanto do bloco anterior,
// com o comeco do seu grupo de 64, para que as marcas valham depois da
// mudanca: a sobra.
constexpr std::size_t MAX_NAO_ENTREGUE = MAX_PEDACO;
constexpr std::size_t MAX_SOBRA = MAX_NAO_ENTREGUE + BYTES_POR_MARCA - 1;

// O eco copia a linha em pedacos de LARGURA_ECO bytes, arredondando para
// cima: le ate LARGURA_ECO - 1 bytes alem dela.
constexpr std::size_t LARGURA_ECO = 16;

// O eco de uma linha comum copia sempre ate este tamanho, sem olhar o dela.
constexpr std::size_t MAX_COPIA_FIXA = 256;

// Depois dos dados vem uma folga que nunca e texto, mas e lida: a varredura
// le sempre grupos inteiros de 64 e o eco le alem da linha.
constexpr std::size_t FOLGA = MAX_COPIA_FIXA;
static_assert(FOLGA >= LARGURA_ECO - 1 && FOLGA >= MAX_COPIA_FIXA,
              "o eco nao pode ler alem do buffer");

constexpr std::size_t TAM_DADOS = MAX_SOBRA + TAM_BLOCO + FOLGA;
static_assert((MAX_SOBRA + TAM_BLOCO + BYTES_POR_MARCA - 1) / BYTES_POR_MARCA *
                      BYTES_POR_MARCA <=
                  TAM_DADOS,
              "o ultimo grupo de 64 lido tem de caber no buffer");
constexpr std::size_t NUM_MARCAS = (TAM_DADOS + BYTES_POR_MARCA - 1) / BYTES_POR_MARCA;
constexpr std::size_t NUM_TRECHOS = (TAM_DADOS + TAM_TRECHO - 1) / TAM_TRECHO;

// O numero do eco vai de 0 a 298, mais o espaco: "298 ".
constexpr std::size_t TAM_PREFIXO = 4;
static_assert(MAX_PEDACO - 1 < 1000, "o numero do eco tem no maximo tres digitos");

// O maximo que um eco ocupa no buffer de saida: o prefixo e a copia, a do
// pedaco arredondada ou a fixa, a que for maior.
constexpr std::size_t MAX_COPIA_PEDACO = (MAX_PEDACO + LARGURA_ECO - 1) / LARGURA_ECO * LARGURA_ECO;
constexpr std::size_t MAX_ECO =
    TAM_PREFIXO + (MAX_COPIA_PEDACO > MAX_COPIA_FIXA ? MAX_COPIA_PEDACO : MAX_COPIA_FIXA);

// O eco de todas as linhas que terminam num grupo de 64 bytes: no maximo
// uma por byte, cada uma no maximo MAX_ECO.
constexpr std::size_t MAX_ECO_GRUPO = BYTES_POR_MARCA * MAX_ECO;
