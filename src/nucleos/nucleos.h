// Os nucleos da varredura do bloco: o que cada um recebe e devolve (a lista
// deles fica em lista.h). Um nucleo recebe bytes
// e devolve marcas e somas; nunca e chamado de volta por outra etapa, e nao
// sabe nada do registro nem das linhas. Ele soma o que nao depende de onde
// as linhas comecam (separadores e inicios de palavra) e anota, em marcas,
// o que as etapas seguintes consomem: onde estao os '\n', os CR LF, os NULs,
// os separadores, os inicios de palavra e os grupos de 64 bytes onde pode
// haver uma palavra maior que a maior ate ali.
//
// O nucleo portatil define o comportamento; os vetoriais tem de dar as
// mesmas marcas e somas (os testes passam por todos os da lista).
//
// A regra do bloco: um byte de palavra e qualquer um que nao e separador
// (o NUL tambem), e uma palavra comeca num byte de palavra que segue um
// separador, um '\n' ou o inicio do arquivo. Um "\r\n" cru da as mesmas
// contagens que o "\n" entregue no lugar dele. O que depende do corte das
// linhas (o corte dos pedacos longos e o NUL, que esconde o resto da linha)
// fica para a etapa das linhas.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "separadores.h"
#include "tamanhos.h"

// O que a varredura anota sobre 64 bytes do buffer, um bit por byte.
struct marcas {
    std::uint64_t nl;
    std::uint64_t crlf; // os '\n' logo depois de um CR, o byte anterior
    std::uint64_t nul;
    std::uint64_t separador;
    std::uint64_t espaco; // o separador mais comum, a parte: conta-se sem olhar os bytes
    std::uint64_t inicio; // inicios de palavra pela regra do bloco
};

// O que a varredura de um trecho deixou, quando ela acabou: os '\n' dele e,
// ate ali, os com_nul e com_candidata do buffer (abaixo).
struct resumo_trecho {
    std::uint64_t nl;
    bool com_nul;
    bool com_candidata;
};

// As marcas do buffer inteiro do leitor: o grupo k cobre os bytes
// [64k, 64k + 64).
struct marcas_bloco {
    alignas(64) marcas de[NUM_MARCAS];
    // 1 onde uma corrida de bytes de palavra passa da maior palavra de
    // quando o bloco foi varrido: so linhas que tocam um desses grupos
    // podem ter uma palavra maior.
    std::uint8_t candidata[NUM_MARCAS];
    // Algum grupo valido do buffer tem NUL, ou e candidato: os que vieram
    // com a sobra do bloco anterior e os varridos deste ate aqui. So crescem,
    // trecho a trecho, ate o proximo bloco.
    bool com_nul;
    bool com_candidata;
    // Quantos '\n' o ultimo trecho varrido tem, que vai para o resumo dele.
    std::uint64_t nl_no_trecho;
    // O que cada trecho deixou, pelo trecho [TAM_TRECHO t, TAM_TRECHO (t + 1))
    // do buffer: o eco de um trecho pode vir depois da varredura do bloco
    // inteiro, na linha da leitura. So a varredura do bloco escreve aqui; o
    // nucleo nao sabe dos trechos.
    resumo_trecho trechos[NUM_TRECHOS];
};

// O resumo do trecho varrido que acaba em fim.
inline const resumo_trecho &trecho_de(const marcas_bloco *m, std::size_t fim) {
    assert(fim > 0 && (fim - 1) / TAM_TRECHO < NUM_TRECHOS);
    return m->trechos[(fim - 1) / TAM_TRECHO];
}

// O que o nucleo leva de uma chamada para a seguinte.
struct rastro_nucleo {
    std::uint64_t anterior; // 1 se o ultimo byte varrido continua uma palavra
    std::uint64_t anterior_cr; // 1 se ele e um CR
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

// Varre dados[ini, fim) e anota as marcas dos grupos que o trecho toca. Os
// bytes antes de ini, no mesmo grupo, ja foram varridos, e suas marcas
// ficam; eles sao lidos, mas o que tem ali nao conta (a sobra de um bloco
// ainda pode nao ter chegado ao comeco do buffer). A leitura vai ate o fim
// do grupo de fim, dentro da folga. recorde e o tamanho da maior palavra ate
// aqui, ou um menor.
using funcao_varrer = void (*)(const char *dados, std::size_t ini, std::size_t fim,
                               std::int64_t recorde, rastro_nucleo *r, somas_bloco *s,
                               marcas_bloco *m);

// Um grupo de 64 bytes do buffer e alguns bytes dele, marcados um bit por
// byte como nas marcas.
struct grupo_marcado {
    std::size_t grupo;
    std::uint64_t bits;
};

// O que ha nos bytes marcados: os separadores, pela classe de cada byte, e os
// inicios de palavra que as marcas anotaram ali.
struct contagem_marcada {
    contagem_separadores separadores;
    std::uint64_t inicios;
};

// Soma em c o que ha nos bytes marcados de cada grupo de lista[0, n), de
// dados e das marcas m. Os grupos ja foram varridos; um grupo pode vir mais
// de uma vez, com outros bytes.
using funcao_contar_marcados = void (*)(const char *dados, const marcas_bloco *m,
                                        const grupo_marcado *lista, std::size_t n,
                                        contagem_marcada *c);

// Cada nucleo, num fonte de src/nucleos/ (x86.cpp da o AVX2 e o SSE2 do
// x86-64, avx512.cpp o AVX-512); so a lista os chama, e so os que esta
// arquitetura compila.
void varrer_portatil(const char *dados, std::size_t ini, std::size_t fim, std::int64_t recorde,
                     rastro_nucleo *r, somas_bloco *s, marcas_bloco *m);
void varrer_sse2(const char *dados, std::size_t ini, std::size_t fim, std::int64_t recorde,
                 rastro_nucleo *r, somas_bloco *s, marcas_bloco *m);
void varrer_avx512(const char *dados, std::size_t ini, std::size_t fim, std::int64_t recorde,
                   rastro_nucleo *r, somas_bloco *s, marcas_bloco *m);
void varrer_avx2(const char *dados, std::size_t ini, std::size_t fim, std::int64_t recorde,
                 rastro_nucleo *r, somas_bloco *s, marcas_bloco *m);
void varrer_neon(const char *dados, std::size_t ini, std::size_t fim, std::int64_t recorde,
                 rastro_nucleo *r, somas_bloco *s, marcas_bloco *m);

// E a contagem dos bytes marcados de cada um, com as mesmas instrucoes.
void contar_marcados_portatil(const char *dados, const marcas_bloco *m, const grupo_marcado *lista,
                              std::size_t n, contagem_marcada *c);
void contar_marcados_sse2(const char *dados, const marcas_bloco *m, const grupo_marcado *lista,
                          std::size_t n, contagem_marcada *c);
void contar_marcados_avx512(const char *dados, const marcas_bloco *m, const grupo_marcado *lista,
                            std::size_t n, contagem_marcada *c);
void contar_marcados_avx2(const char *dados, const marcas_bloco *m, const grupo_marcado *lista,
                          std::size_t n, contagem_marcada *c);
void contar_marcados_neon(const char *dados, const marcas_bloco *m, const grupo_marcado *lista,
                          std::size_t n, contagem_marcada *c);
