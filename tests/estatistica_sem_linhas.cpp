// Com o main do programa, o programa inteiro num sistema que nao deixa
// criar linhas de execucao: pthread_create falha sempre, e a leitura e a
// escrita de fundo tem de ser feitas ali mesmo, na ordem, com a mesma saida.
#include <cerrno>
#include <pthread.h>

// Esta definicao, no executavel, vem antes da da libc para as chamadas
// dele.
extern "C" int pthread_create(pthread_t * /*linha*/, const pthread_attr_t * /*atributos*/,
                              void *(* /*corpo*/)(void *), void * /*dado*/) {
    return EAGAIN;
}
