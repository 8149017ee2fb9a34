// estatistica: ecoa texto.txt, cada linha precedida do seu tamanho menos
// um, e imprime as suas contagens.
#include "5_saida.h"
#include "6_relatorio.h"
#include "estatistica.h"
#include "passagem.h"

int main() {
    estatistica est;
    zerar_estatistica(&est);
    // Grande demais para a pilha: os dois buffers de saida.
    static saida s;
    iniciar_saida(&s, SAIDA_PADRAO);
    if (analisar_texto("texto.txt", &est, &s) != 0) {
        return 1;
    }
    imprimir_relatorio(&est, &s);
    return terminar_saida(&s) ? 0 : 1;
}
