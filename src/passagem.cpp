#include "passagem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "leitor.h"
#include "plataforma.h"
#include "saida.h"
#include "varredura.h"

// O numero do eco, de 0 a 298, e o espaco: "%d " ja pronto para cada um.
struct prefixo {
    char texto[4];
    unsigned char tam;
};

struct tabela_prefixos {
    prefixo de[MAX_PEDACO];
};

constexpr tabela_prefixos montar_prefixos() {
    tabela_prefixos t{};
    for (int n = 0; n < MAX_PEDACO; ++n) {
        prefixo &p = t.de[n];
        int i = 0;
        if (n >= 100) {
            p.texto[i++] = static_cast<char>('0' + n / 100);
        }
        if (n >= 10) {
            p.texto[i++] = static_cast<char>('0' + n / 10 % 10);
        }
        p.texto[i++] = static_cast<char>('0' + n % 10);
        p.texto[i++] = ' ';
        p.tam = static_cast<unsigned char>(i);
    }
    return t;
}

constexpr tabela_prefixos PREFIXOS = montar_prefixos();

// Um eco: "%d %s" do numero e da linha ate o primeiro NUL, sem '\n' a mais.
// Prefixo e linha sao copiados com tamanho fixo, o que nao custa desvios;
// so o que vale conta em s->usados.
constexpr std::size_t MAX_ECO = sizeof(prefixo::texto) + COPIA_ECO;

// COPIA_ECO bytes em pedacos de 16, que o compilador desenrola em movimentos
// de registrador (um memcpy unico desse tamanho vira rep movs, mais lento).
static void copiar_eco(char *destino, const char *origem) {
#pragma GCC unroll 32
    for (std::size_t i = 0; i < COPIA_ECO; i += 16) {
        std::memcpy(destino + i, origem + i, 16);
    }
}

static int percorrer(fluxo *f, saida *s, const char *nome_arq, estatistica *est) {
    continuacao c;
    iniciar_continuacao(&c);
    const char *linha = nullptr;
    int num_lidos = 0;
    while ((num_lidos = proxima_linha(f, &linha)) >= 0) {
        // Cada bloco que chega e varrido inteiro; a linha so completa a conta.
        const char *novos = nullptr;
        int trocas = 0;
        const std::size_t n_novos = bytes_novos(f, &novos, &trocas);
        if (n_novos > 0) {
            varrer_bloco(novos, n_novos, posicao_no_arquivo(f, novos), &c, est);
            // Cada CR ja trocado deixou dois '\n' seguidos no bloco, e o
            // segundo, que nao pertence a linha nenhuma, contou como palavra.
            est->num_palavras -= trocas;
            est->num_caracteres -= trocas;
        }
        ++est->num_linhas;
        const std::size_t visiveis = fechar_linha(linha, static_cast<std::size_t>(num_lidos) + 1,
                                                  posicao_no_arquivo(f, linha), &c, est);
        char *eco = reservar_saida(s, MAX_ECO);
        if (eco == nullptr) {
            return 1; // parar ja: nao adianta varrer o resto sem poder ecoar
        }
        const prefixo &p = PREFIXOS.de[num_lidos];
        std::memcpy(eco, p.texto, sizeof p.texto);
        copiar_eco(eco + p.tam, linha);
        s->usados += p.tam + visiveis;
    }
    if (f->erro != 0) {
        // As linhas ja entregues ficam na saida; o relatorio nao sai.
        descarregar_saida(s);
        std::fprintf(stderr, "estatistica: erro ao ler %s: %s\n", nome_arq, std::strerror(f->erro));
        return 1;
    }
    calcular_media(est);
    return descarregar_saida(s) ? 0 : 1;
}

int analisar_texto(const char *nome_arq, estatistica *est, funcao_leitura ler) {
    const int fd = abrir_leitura(nome_arq);
    if (fd < 0) {
        std::fprintf(stderr, "estatistica: nao foi possivel abrir %s: %s\n", nome_arq,
                     std::strerror(errno));
        return 1;
    }
    // Anexar o eco ao proprio texto.txt (estatistica >> texto.txt) faria o
    // programa ler o que acabou de escrever, sem fim, ate encher o disco.
    if (saida_padrao_no_arquivo(fd)) {
        std::fprintf(stderr, "estatistica: %s e tambem a saida padrao\n", nome_arq);
        fechar(fd);
        return 1;
    }
    // Grandes demais para a pilha; uma passagem por vez.
    static fluxo f;
    static saida s;
    iniciar_fluxo(&f, fd, ler);
    iniciar_saida(&s, SAIDA_PADRAO);
    const int status = percorrer(&f, &s, nome_arq, est);
    fechar(fd);
    return status;
}
