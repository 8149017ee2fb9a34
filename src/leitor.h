// Leitor de linhas: le o arquivo em blocos e entrega uma linha por vez,
// cortada em pedacos de no maximo 299 bytes, com o '\n' guardado.
//
// Como um arquivo aberto em modo texto, o leitor nunca mostra o CR de um
// CR LF: so o CR logo antes de um '\n' e descartado, e so ali ele pode estar,
// entao basta olhar o byte antes de cada '\n' achado.
#pragma once

#include <cstddef>
#include <cstdint>

#include "estatistica.h"
#include "plataforma.h"
#include "varredura.h"

// Maior pedaco que o leitor entrega, sem o NUL.
constexpr int MAX_PEDACO = TAM_LINHA - 1;

// Bytes legiveis garantidos depois do inicio de cada pedaco: o leitor procura
// o '\n' numa janela fixa de JANELA_NL bytes e o eco copia sempre COPIA_ECO
// bytes, sem olhar o tamanho, e nenhum dos dois sai do buffer.
constexpr std::size_t COPIA_ECO = 320;
constexpr std::size_t FOLGA_LEITURA = COPIA_ECO > JANELA_NL ? COPIA_ECO : JANELA_NL;

constexpr std::size_t TAM_BLOCO = std::size_t{128} * 1024;

struct fluxo {
    int fd;
    funcao_leitura ler;
    int erro;                 // errno da leitura que falhou; 0 enquanto nada falhou
    bool fim_arquivo;         // read ja devolveu 0
    std::size_t ini;          // proximo byte ainda nao entregue
    std::size_t fim;          // fim dos bytes validos em dados
    std::size_t nao_contados; // primeiro byte ainda nao passado por bytes_novos
    std::uint64_t base;       // posicao no arquivo de dados[0]
    int trocas;               // CRs trocados por '\n' antes de bytes_novos os mostrar
    // Sobra de uma linha incompleta + um bloco novo + folga.
    char dados[MAX_PEDACO + TAM_BLOCO + FOLGA_LEITURA];
};

// ler nulo quer dizer ler_bloco.
void iniciar_fluxo(fluxo *f, int fd, funcao_leitura ler = nullptr);

// Entrega o proximo pedaco sem copia-lo: *linha aponta para dentro do bloco e
// vale ate a proxima chamada. Devolve o tamanho menos um, ou -1 no fim do
// arquivo ou num erro de leitura (f->erro diz qual).
int proxima_linha(fluxo *f, const char **linha);

// Como proxima_linha, mas copia o pedaco para linha (TAM_LINHA bytes) e o
// termina com NUL.
int ler_linha(fluxo *f, char *linha);

// Os bytes que chegaram do arquivo desde a chamada anterior, ainda no bloco:
// *novos aponta para eles. Quem chama isto depois de cada proxima_linha ve
// cada byte do arquivo exatamente uma vez, antes de o bloco ser reaproveitado.
// Eles aparecem como estao no bloco: o CR de um CR LF entregue ja virou '\n'
// e aparece seguido do '\n' original; *trocas diz quantas vezes.
inline std::size_t bytes_novos(fluxo *f, const char **novos, int *trocas) {
    *trocas = f->trocas;
    f->trocas = 0;
    *novos = f->dados + f->nao_contados;
    const std::size_t n = f->fim - f->nao_contados;
    f->nao_contados = f->fim;
    return n;
}

// A posicao no arquivo (bytes desde o inicio) de um byte do bloco.
inline std::uint64_t posicao_no_arquivo(const fluxo *f, const char *p) {
    return f->base + static_cast<std::uint64_t>(p - f->dados);
}
