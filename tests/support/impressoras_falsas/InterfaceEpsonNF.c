/* A stand-in for the EPSON printer library: the nine functions the hook binds. */
#include "Roteiro.h"

int IniciaPorta(const char* porta)
{
    Anotar("IniciaPorta %s", porta, NULL, 0);
    return Resposta("IniciaPorta", 1, NULL, 0);
}

int FechaPorta(void)
{
    Anotar("FechaPorta", NULL, NULL, 0);
    return Resposta("FechaPorta", 1, NULL, 0);
}

int ComandoTX(const char* comando, int tamanho)
{
    Anotar("ComandoTX ", NULL, (const unsigned char*)comando, tamanho > 0 ? (size_t)tamanho : 0);
    if (tamanho > 0)
        Saida((const unsigned char*)comando, (size_t)tamanho);
    return Resposta("ComandoTX", 1, NULL, 0);
}

int Le_Status(void)
{
    Anotar("Le_Status", NULL, NULL, 0);
    return Resposta("Le_Status", 0, NULL, 0);
}

int Le_Status_Gaveta(void)
{
    Anotar("Le_Status_Gaveta", NULL, NULL, 0);
    return Resposta("Le_Status_Gaveta", 0, NULL, 0);
}

/* Copies the scripted text over the blanks the caller handed in, at most tamanho characters. */
static int Texto(const char* funcao, char* buffer, size_t tamanho)
{
    char texto[128];
    Anotar("%s", funcao, NULL, 0);
    const int r = Resposta(funcao, 1, texto, sizeof texto);
    const size_t n = strlen(texto);
    memcpy(buffer, texto, n < tamanho ? n : tamanho);
    return r;
}

int Le_Status_Slip(char* buffer)
{
    return Texto("Le_Status_Slip", buffer, 4);
}
int LeModelo(char* buffer)
{
    return Texto("LeModelo", buffer, 32);
}
int LeNumeroSerie(char* buffer)
{
    return Texto("LeNumeroSerie", buffer, 32);
}
int LeMICR(char* buffer)
{
    return Texto("LeMICR", buffer, 32);
}
