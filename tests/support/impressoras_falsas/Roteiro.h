/* What the stand-in printer libraries share: answers scripted by the file that
   KALVO_FALSA_ROTEIRO names (lines "Function=number[ text]", read at each call, so a test may
   change them between calls), a journal of every call and its arguments in the file that
   KALVO_FALSA_DIARIO names, and the bytes written appended to the file KALVO_FALSA_SAIDA names. */
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The scripted answer of a function, or padrao; its text (may be empty) into texto. */
static inline int Resposta(const char* funcao, int padrao, char* texto, size_t tamanho)
{
    if (texto && tamanho)
        texto[0] = '\0';
    const char* caminho = getenv("KALVO_FALSA_ROTEIRO");
    FILE* f = caminho ? fopen(caminho, "r") : NULL;
    if (!f)
        return padrao;
    char linha[512];
    const size_t n = strlen(funcao);
    int r = padrao;
    while (fgets(linha, sizeof linha, f)) {
        if (strncmp(linha, funcao, n) != 0 || linha[n] != '=')
            continue;
        char* resto = NULL;
        r = (int)strtol(linha + n + 1, &resto, 10);
        if (texto && tamanho && resto && *resto == ' ') {
            ++resto;
            resto[strcspn(resto, "\r\n")] = '\0';
            strncpy(texto, resto, tamanho - 1);
            texto[tamanho - 1] = '\0';
        }
        break;
    }
    fclose(f);
    return r;
}

static inline void Anotar(const char* formato, const char* a, const unsigned char* bytes, size_t n)
{
    const char* caminho = getenv("KALVO_FALSA_DIARIO");
    FILE* f = caminho ? fopen(caminho, "a") : NULL;
    if (!f)
        return;
    fprintf(f, formato, a ? a : "");
    for (size_t i = 0; bytes && i < n; ++i)
        fprintf(f, "%s%02X", i ? " " : "", bytes[i]);
    fputc('\n', f);
    fclose(f);
}

static inline void Saida(const unsigned char* bytes, size_t n)
{
    const char* caminho = getenv("KALVO_FALSA_SAIDA");
    FILE* f = caminho ? fopen(caminho, "ab") : NULL;
    if (!f)
        return;
    fwrite(bytes, 1, n, f);
    fclose(f);
}
