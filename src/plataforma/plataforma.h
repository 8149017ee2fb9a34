// Camada fina sobre o sistema: tudo o que o programa pede a ele para ler o
// texto e escrever a saida passa por aqui. Ha uma implementacao por sistema,
// posix.cpp e windows.cpp, nesta pasta, e o CMake compila a certa; o resto
// do codigo nao sabe em qual roda.
//
// Erros seguem o errno, para que as mensagens saiam de strerror do mesmo
// jeito nos dois sistemas.
#pragma once

#include <cstddef>
#include <sys/types.h> // ssize_t, que o mingw-w64 tambem define

// Descritor da saida padrao.
constexpr int SAIDA_PADRAO = 1;

// Abre nome so para leitura, em modo binario: os bytes chegam como estao no
// disco, e a regra do CR LF e a da etapa das linhas, igual em todo sistema. O
// descritor nao passa para processos filhos. Devolve -1 com errno se nao
// abriu.
int abrir_leitura(const char *nome);

// Le ate n bytes de fd, como read(2): devolve quantos leu, 0 no fim do
// arquivo ou -1 com errno.
ssize_t ler_bloco(int fd, void *buf, std::size_t n);

// Como o leitor pede bytes ao sistema: ler_bloco, a nao ser que um teste
// troque por uma que falha no meio do arquivo.
using funcao_leitura = ssize_t (*)(int fd, void *buf, std::size_t n);

void fechar(int fd);

// Escreve os n bytes em fd, todos, esperando por uma saida cheia. A saida e
// um fluxo de texto: o programa so escreve '\n' e, onde o fim de linha do
// sistema e CR LF, cada '\n' sai como CR LF. Devolve 0 ou o errno.
int escrever_tudo(int fd, const char *p, std::size_t n);

// Escritas de fundo, ate MAX_ESCRITAS_NA_FILA comecadas e nao esperadas:
// comecar_escrita entrega p[0, n) a uma linha de execucao que o escreve em
// fd como escrever_tudo, enquanto o programa segue trabalhando, na ordem em
// que foram comecadas; os bytes nao podem mudar ate o esperar_escrita dela.
// esperar_escrita espera a mais antiga e devolve 0 ou o errno; depois de uma
// que falhou, as comecadas antes de a fila esvaziar nao escrevem nada e
// devolvem o mesmo erro, e com a fila vazia a falha fica para tras. Se a
// linha de execucao nao puder ser criada, a escrita acontece ali mesmo, e
// nada mais muda. esperar_escrita sem escrita comecada devolve 0.
constexpr unsigned MAX_ESCRITAS_NA_FILA = 3;
void comecar_escrita(int fd, const char *p, std::size_t n);
int esperar_escrita();

// Leituras de fundo, ate MAX_LEITURAS_NA_FILA comecadas e nao esperadas:
// comecar_leitura chama ler(fd, p, n) noutra linha de execucao enquanto o
// programa trabalha, uma leitura depois da outra, na ordem, e
// esperar_leitura espera a mais antiga e devolve o que ela devolveu, com o
// errno dela em erro quando falhou. Uma leitura comecada com
// so_depois_de_cheia so e feita se a anterior da fila leu os n bytes dela;
// senao devolve 0 sem ler nada, e quem a comecou, que viu a anterior, sabe
// disso. Sem linha de execucao, a leitura acontece ali mesmo.
//
// Depois de cada leitura feita (nao de uma que nao leu nada por
// so_depois_de_cheia), a mesma linha chama depois.fazer(contexto, o que ela
// devolveu), se ha: o trabalho que segue os bytes lidos e feito ali,
// enquanto eles estao no cache daquele processador, e antes que
// esperar_leitura a devolva.
constexpr unsigned MAX_LEITURAS_NA_FILA = 2;
struct depois_da_leitura {
    void (*fazer)(void *contexto, ssize_t lidos);
    void *contexto;
};
void comecar_leitura(funcao_leitura ler, int fd, char *p, std::size_t n,
                     bool so_depois_de_cheia, depois_da_leitura depois);
ssize_t esperar_leitura(int *erro);

// Em quantos processadores o programa pode rodar (os da sua afinidade, onde
// o sistema diz); pelo menos 1.
unsigned processadores_disponiveis();

// Vale escrever em fd no fundo? Sim onde a escrita e trabalho de verdade,
// que outra linha de execucao faz enquanto o eco segue: num pipe, num
// socket, num terminal, num arquivo comum (a copia para o cache do disco).
// Nao num dispositivo como /dev/null, onde escrever nao custa nada e a troca
// com a outra linha de execucao custaria mais que a escrita.
bool escrita_de_fundo_vale(int fd);

// Se fd for um pipe menor que tam, pede ao sistema que ele guarde tam bytes;
// so um pedido, que pode ser negado, e nada onde nao ha como pedir.
void pedir_buffer_de_pipe(int fd, std::size_t tam);

// A saida padrao e o mesmo arquivo comum aberto em fd, e ele nao esta vazio?
// E quando o eco iria parar no fim do proprio arquivo lido.
bool saida_padrao_no_arquivo(int fd);

