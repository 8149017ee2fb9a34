// estatistica: ecoa texto.txt numerando as linhas e imprime suas contagens.
#include "estatistica.h"
#include "passagem.h"
#include "6_relatorio.h"

int main() {
    estatistica est;
    zerar_estatistica(&est);
    if (analisar_texto("texto.txt", &est) != 0) {
        return 1;
    }
    return imprimir_relatorio(&est);
}
