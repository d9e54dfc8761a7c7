/* A stand-in for the ELGIN printer library: the four functions the hook binds. Texts come in
   UTF-16 and go to the journal as ASCII. A read answers the text of the script's line
   "Leitura=0 text". Built once without PrtDirectIO (SEM_DIRECTIO). */
#include "Roteiro.h"

#include <uchar.h>

static int objeto;

static void Ascii(const char16_t* w, char* s, size_t tamanho)
{
    size_t i = 0;
    for (; w && w[i] && i + 1 < tamanho; ++i)
        s[i] = w[i] < 128 ? (char)w[i] : '?';
    s[i] = '\0';
}

int PrtPrinterCreatorW(void** printer, const char16_t* model)
{
    char m[64];
    Ascii(model, m, sizeof m);
    Anotar("PrtPrinterCreatorW %s", m, NULL, 0);
    const int r = Resposta("PrtPrinterCreatorW", 0, NULL, 0);
    if (r == 0 && printer)
        *printer = &objeto;
    return r;
}

int PrtPortOpenW(void* printer, const char16_t* port)
{
    char p[256];
    Ascii(port, p, sizeof p);
    Anotar("PrtPortOpenW %s", p, NULL, 0);
    return printer == &objeto ? Resposta("PrtPortOpenW", 0, NULL, 0) : -1;
}

int PrtPortClose(void* printer)
{
    Anotar("PrtPortClose", NULL, NULL, 0);
    return printer == &objeto ? Resposta("PrtPortClose", 0, NULL, 0) : -1;
}

#ifndef SEM_DIRECTIO
int PrtDirectIO(void* printer, const unsigned char* writeData, unsigned int writeNum, unsigned char* readData,
                unsigned int readNum, unsigned int* readedNum)
{
    Anotar("PrtDirectIO %s", writeNum ? "escrita" : "leitura", NULL, 0);
    if (writeData && writeNum)
        Saida(writeData, writeNum);
    size_t n = 0;
    if (readData && readNum) {
        char texto[128];
        Resposta("Leitura", 0, texto, sizeof texto);
        n = strlen(texto) < readNum ? strlen(texto) : readNum;
        memcpy(readData, texto, n);
    }
    if (readedNum)
        *readedNum = (unsigned int)n;
    return printer == &objeto ? 0 : -1;
}
#endif
