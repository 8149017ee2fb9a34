// Etapa 1, o leitor: le o arquivo em blocos grandes num buffer fixo.
//
// Consome: o arquivo aberto, pela leitura da plataforma (ou a de um teste).
// Produz: a cada encher, um bloco_lido: os bytes validos do buffer, onde
//   comecam os novos e quanto os antigos andaram para tras.
// Dono de: fluxo.
//
// O leitor nao sabe onde as linhas estao. Antes de cada leitura ele guarda,
// do que ja estava no buffer, os ultimos MAX_NAO_ENTREGUE bytes com o
// comeco do seu grupo de 64: a etapa das linhas entrega todo pedaco assim
// que ele fica completo, entao a linha ainda sem fim nunca passa disso. Os bytes
// ficam como chegaram do disco: nada e trocado, nem o CR de um CR LF.
//
// Sao tres buffers. Depois de uma leitura cheia, as duas seguintes ja
// comecam no fundo, cada uma no buffer seguinte, logo depois de onde a
// sobra vai ficar (que so depende de onde os bytes validos terminam, e
// depois de leituras cheias se sabe onde): enquanto este e ecoado, a
// leitura nao para entre um bloco e o outro esperando que o eco acabe. A
// segunda so e feita se a primeira encheu o bloco; o proximo encher espera a
// leitura dele e so entao copia a sobra para la. Uma leitura curta (o fim de
// um arquivo pequeno) nao adianta nada: assim um texto pequeno nunca cria a
// linha de execucao da leitura.
//
// Cada bloco passa pelo preparo (a varredura, que a passagem poe ali). Um
// bloco adiantado e preparado no fundo, logo depois da leitura, enquanto a
// principal ecoa o anterior, ou ainda prepara o resto dele: o preparo de um
// bloco nao espera o do anterior. Quando a principal chega num bloco antes
// que o preparo dele acabe, pede que ele pare no proximo trecho e faz o resto
// ela mesma, enquanto o fundo le e prepara o seguinte. Assim o preparo fica
// com quem estiver livre, e nenhuma das duas espera a outra: na prosa, de
// linhas longas e eco barato, as duas o dividem; nas linhas curtas, fica todo
// no fundo. Os blocos lidos ali mesmo sao preparados no proprio encher. O que
// um bloco precisa do anterior (as marcas da sobra) fica para o fecho, na
// principal, na ordem dos blocos.
#pragma once

#include <atomic>
#include <cstddef>

#include "plataforma/plataforma.h"
#include "tamanhos.h"

constexpr unsigned NUM_BUFFERS_LEITURA = 3;
// O buffer atual e os que as leituras adiantadas enchem.
constexpr unsigned MAX_ADIANTADAS = NUM_BUFFERS_LEITURA - 1;
static_assert(MAX_ADIANTADAS <= MAX_LEITURAS_NA_FILA,
              "cada leitura adiantada e uma leitura de fundo na fila");

// O que encher deixou no buffer. Os bytes [0, novos) vieram do bloco
// anterior, deslocados bytes para tras (um multiplo de 64, para que as
// marcas andem junto); [novos, fim) sao os que a leitura trouxe agora.
struct bloco_lido {
    const char *dados;
    std::size_t novos;
    std::size_t fim;
    std::size_t deslocados;
    // Nada mais vira: o arquivo acabou, ou a leitura falhou (erro com o errno).
    bool acabou = false;
    int erro = 0;
    unsigned buffer;   // o buffer de dados, de 0 a NUM_BUFFERS_LEITURA - 1
    unsigned anterior; // o do bloco anterior, de onde a sobra veio (ou o mesmo)
    // Onde o preparo le os bytes da sobra, [0, novos) do bloco: no buffer
    // anterior, enquanto eles ainda nao vieram para este; depois, dados.
    const char *sobra = nullptr;
};

// O que fazer com cada bloco assim que ele chega: a varredura dele. preparar
// continua o preparo de b desde 'desde' (b->novos no comeco, ou onde uma
// chamada anterior parou) e devolve ate onde foi: b->fim, ou antes, se pare
// (quando nao e nulo) ficou verdadeiro no meio. Cada bloco e preparado
// todo, antes que encher o devolva; o do seguinte pode ja estar em curso, no
// fundo, enquanto a principal acaba este. Os bytes [0, novos), a sobra,
// podem ainda nao ter chegado ao buffer: o preparo os le em b->sobra.
// Depois, fechar, na principal e na ordem dos blocos: o anterior ja foi
// fechado, e o buffer dele ainda nao foi reusado.
struct preparo_bloco {
    std::size_t (*preparar)(void *contexto, const bloco_lido *b, std::size_t desde,
                            const std::atomic<bool> *pare);
    void (*fechar)(void *contexto, const bloco_lido *b);
    void *contexto;
};

struct fluxo;

// O bloco que uma leitura adiantada traz: tudo dele se sabe quando ela
// comeca, menos o fim, que so ela sabe. Ela o prepara na linha de fundo ate
// que a principal, que vai precisar dele, peca para parar (pare): dali em
// diante, quem prepara e a principal, que ficaria esperando.
struct leitura_adiantada {
    fluxo *f;
    bloco_lido b;
    std::size_t preparado_ate; // da linha de fundo; a principal so le depois de esperar a leitura
    std::atomic<bool> pare;
};

struct fluxo {
    int fd;
    funcao_leitura ler;
    preparo_bloco preparo;
    int erro;         // errno da leitura que falhou; 0 enquanto nada falhou
    bool fim_arquivo; // a leitura ja devolveu 0
    std::size_t fim;  // fim dos bytes validos, no buffer atual
    unsigned atual;   // o buffer com o bloco atual
    // As leituras de fundo comecadas e nao esperadas: a k-esima enche o
    // buffer atual + k.
    unsigned adiantadas;
    unsigned zerados; // os buffers [0, zerados) ja foram zerados
    leitura_adiantada adiantada[NUM_BUFFERS_LEITURA]; // pelo buffer que ela enche
    alignas(BYTES_POR_MARCA) char dados[NUM_BUFFERS_LEITURA][TAM_DADOS];
};

// ler nulo quer dizer ler_bloco. Os blocos nao passam por preparo nenhum.
void iniciar_fluxo(fluxo *f, int fd, funcao_leitura ler = nullptr);

// Daqui em diante, cada bloco passa por p. Antes do primeiro encher.
void preparar_blocos(fluxo *f, const preparo_bloco &p);

// Guarda a sobra no inicio do buffer e le mais um bloco depois dela.
bloco_lido encher(fluxo *f);

// Espera as leituras de fundo, se houver: depois disso nada mais le o
// arquivo nem escreve nos buffers, e ele pode ser fechado.
void soltar_fluxo(fluxo *f);
