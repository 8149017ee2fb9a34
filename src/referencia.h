// A varredura de referencia: uma linha, um byte por vez, ate o NUL. Ela
// define o comportamento; a varredura rapida tem de dar sempre o mesmo
// resultado que ela daria linha a linha.
#pragma once

#include "estatistica.h"

// 1 para os nove sinais de pontuacao contados, 0 para qualquer outro byte.
int pontuacao(char c);

void processar_linha(const char *linha, estatistica *est);
