/* Stand-in for a SAT maker's library: the sixteen functions, each answering from a script file
   named by KALVO_SAT_ROTEIRO (lines "Function=answer", "{sessao}" standing for the session
   received; a line "Function#n=answer" answers the n-th call, counted in the journal, in place
   of the plain one) and writing every call and its arguments to the journal KALVO_SAT_DIARIO. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The buffer handed to responder must be this long, since responder bounds its writes by this
   value and not by a size it receives. */
#define TAM (1 << 20)

/* The file is opened and closed again for the one line, so the line is on file when the function
   returns. chamadas relies on that, as it reads the same file back to count. Without the variable,
   or when the file cannot be opened, nothing is written and the call goes on. */
static void diario(const char* linha)
{
    const char* arq = getenv("KALVO_SAT_DIARIO");
    if (!arq || !*arq) return;
    FILE* f = fopen(arq, "ab");
    if (!f) return;
    fputs(linha, f);
    fputc('\n', f);
    fclose(f);
}

static void junta(char* linha, size_t tam, const char* texto)
{
    /* Appends at the present end and bounds the write by what is left, so a text too long is cut.
       A null argument shows as "(null)", an empty one as a bare "|". */
    size_t n = strlen(linha);
    snprintf(linha + n, tam - n, "|%s", texto ? texto : "(null)");
}

/* Calls of a function so far, this one included, as the journal holds them. */
static int chamadas(const char* funcao)
{
    const char* arq = getenv("KALVO_SAT_DIARIO");
    FILE* f = arq && *arq ? fopen(arq, "rb") : NULL;
    /* With no journal to count in, a call passes for the first one, and of the numbered script
       lines only "#1" can match. */
    if (!f)
        return 1;
    char marca[64], *linha = NULL;
    size_t cap = 0;
    int n = 0;
    /* The bar closes the name, so a longer name that begins the same way is not counted. Lines
       left by earlier processes do count, as the journal is only appended to; a test that wants to
       start again from 1 must empty it. */
    snprintf(marca, sizeof marca, "%s|", funcao);
    while (getline(&linha, &cap, f) > 0)
        if (strncmp(linha, marca, strlen(marca)) == 0)
            ++n;
    free(linha);
    fclose(f);
    return n > 0 ? n : 1;
}

/* The script's answer for a function, with the session put in; one buffer per function. */
static const char* responder(char* buffer, const char* funcao, int sessao)
{
    char chave[64], numerada[80], sessaoTxt[16], *linha = NULL;
    size_t cap = 0;
    snprintf(chave, sizeof chave, "%s=", funcao);
    /* The call must already be in the journal here, which is why the entry points run diario
       before responder. With two "BloquearSAT|" lines there, the key is "BloquearSAT#2=". */
    snprintf(numerada, sizeof numerada, "%s#%d=", funcao, chamadas(funcao));
    snprintf(sessaoTxt, sizeof sessaoTxt, "%d", sessao);
    /* This answer stands when there is no script or no line of it matches; it is overwritten only
       once a line was found. */
    snprintf(buffer, TAM, "%d|99999|Sem roteiro para %s", sessao, funcao);
    const char* arq = getenv("KALVO_SAT_ROTEIRO");
    FILE* f = arq ? fopen(arq, "rb") : NULL;
    if (!f) return buffer;
    /* the numbered line of this call wins over the plain one */
    long achada = -1;
    size_t tamChave = 0;
    /* The offset is taken before the read, so it marks the start of the line. getline reuses its
       buffer, so the position is kept and the line is read again later. */
    for (long pos = ftell(f); getline(&linha, &cap, f) > 0; pos = ftell(f)) {
        if (strncmp(linha, numerada, strlen(numerada)) == 0) {
            achada = pos;
            tamChave = strlen(numerada);
            break;
        }
        /* Only the first plain line counts, and the search goes on after it because a numbered
           line may still follow. */
        if (achada < 0 && strncmp(linha, chave, strlen(chave)) == 0) {
            achada = pos;
            tamChave = strlen(chave);
        }
    }
    if (achada >= 0) {
        fseek(f, achada, SEEK_SET);
        if (getline(&linha, &cap, f) > 0) {
            char* txt = linha + tamChave;
            txt[strcspn(txt, "\r\n")] = 0;
            size_t o = 0;
            /* The 16 spare bytes hold the widest session number (11 characters) and the final NUL;
               an answer that would not fit is cut. */
            for (char* p = txt; *p && o + 16 < TAM;) {
                /* With session 123, "{sessao}|ok" becomes "123|ok". */
                if (strncmp(p, "{sessao}", 8) == 0) {
                    o += (size_t)snprintf(buffer + o, TAM - o, "%s", sessaoTxt);
                    p += 8;
                } else {
                    buffer[o++] = *p++;
                }
            }
            buffer[o] = 0;
        }
    }
    free(linha);
    fclose(f);
    return buffer;
}

/* Journals the call, then answers it. The buffers are static, so the returned pointer stays good
   until the next call of the same function. The list needs at least one argument after the
   session, and the body ends in a return whose semicolon comes from the place of use. */
#define CHAMADA(nome, sessao, ...)                                                   \
    static char resposta[TAM];                                                       \
    static char linha[TAM];                                                          \
    const char* args[] = {__VA_ARGS__};                                              \
    snprintf(linha, sizeof linha, "%s|%d", nome, sessao);                            \
    for (size_t i = 0; i < sizeof args / sizeof args[0]; ++i) junta(linha, sizeof linha, args[i]); \
    diario(linha);                                                                   \
    return responder(resposta, nome, sessao)

/* Returns the caller's buffer so that it can stand inside the argument list; b needs 16 bytes. */
static const char* num(char* b, int v) { snprintf(b, 16, "%d", v); return b; }

const char* AssociarAssinatura(int s, const char* cod, const char* cnpj, const char* assin)
{ CHAMADA("AssociarAssinatura", s, cod, cnpj, assin); }
/* The two numbers need a buffer each, because the list keeps pointers and a shared one would show
   the last value twice. */
const char* AtivarSAT(int s, int sub, const char* cod, const char* cnpj, int uf)
{ char a[16], b[16]; CHAMADA("AtivarSAT", s, num(a, sub), cod, cnpj, num(b, uf)); }
const char* AtualizarSoftwareSAT(int s, const char* cod) { CHAMADA("AtualizarSoftwareSAT", s, cod); }
const char* BloquearSAT(int s, const char* cod) { CHAMADA("BloquearSAT", s, cod); }
const char* CancelarUltimaVenda(int s, const char* cod, const char* chave, const char* dados)
{ CHAMADA("CancelarUltimaVenda", s, cod, chave, dados); }
const char* ComunicarCertificadoICPBRASIL(int s, const char* cod, const char* cert)
{ CHAMADA("ComunicarCertificadoICPBRASIL", s, cod, cert); }
const char* ConfigurarInterfaceDeRede(int s, const char* cod, const char* dados)
{ CHAMADA("ConfigurarInterfaceDeRede", s, cod, dados); }
/* The session asked about, n, is only journaled; "{sessao}" in the answer takes s. */
const char* ConsultarNumeroSessao(int s, const char* cod, int n)
{ char a[16]; CHAMADA("ConsultarNumeroSessao", s, cod, num(a, n)); }
const char* ConsultarSAT(int s)
{
    /* Written out by hand because CHAMADA cannot take an empty argument list; the order, journal
       and then answer, is the same. */
    static char resposta[TAM];
    char linha[32];
    snprintf(linha, sizeof linha, "ConsultarSAT|%d", s);
    diario(linha);
    return responder(resposta, "ConsultarSAT", s);
}
const char* ConsultarStatusOperacional(int s, const char* cod) { CHAMADA("ConsultarStatusOperacional", s, cod); }
const char* DesbloquearSAT(int s, const char* cod) { CHAMADA("DesbloquearSAT", s, cod); }
#ifndef SEM_ENVIAR_VENDA
/* Building with SEM_ENVIAR_VENDA defined gives a library without this symbol, so a lookup by name
   fails. */
const char* EnviarDadosVenda(int s, const char* cod, const char* dados) { CHAMADA("EnviarDadosVenda", s, cod, dados); }
#endif
const char* ExtrairLogs(int s, const char* cod) { CHAMADA("ExtrairLogs", s, cod); }
const char* TesteFimAFim(int s, const char* cod, const char* dados) { CHAMADA("TesteFimAFim", s, cod, dados); }
const char* TrocarCodigoDeAtivacao(int s, const char* cod, int opcao, const char* novo, const char* conf)
{ char a[16]; CHAMADA("TrocarCodigoDeAtivacao", s, cod, num(a, opcao), novo, conf); }
#ifndef SEM_ULTIMA_SESSAO
const char* ConsultarUltimaSessaoFiscal(int s, const char* cod) { CHAMADA("ConsultarUltimaSessaoFiscal", s, cod); }
#endif
