/* Stand-in for the PayGo Web TEF library: the entry points the back end calls, answers scripted
   by the file that KALVO_PGWEB_ROTEIRO names, every call written to the journal that
   KALVO_PGWEB_DIARIO names. Script lines are tab-separated:
     init <n>                         what PW_iInit answers
     recusar <request number>         PW_iConfirmation of that request is refused
     menu <title> <opt1|opt2|...>     a menu to answer
     campo <title> <kinds> <min> <max> <hidden 0/1> <mask> <initial>
     mensagem <text> | qrcode <text>
     pinpad cartao|digitacao|remover <waits>
     resultado <info> <value>         overrides one answer field
     queda                            approve, keep the transaction pending and _exit
     queda_confirmacao                _exit inside PW_iConfirmation, once it was called
     fim aprovada|negada|cancelada|tempo|falha [operator text]
   Each PW_iNewTransac starts the script from the top. */
#include "payments/tef/PGWebLib.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Script lines past this count are not read; blank lines and "#" comments do not use it up. Fields
   past MAXCAMPOS are dropped. */
#define MAXLINHAS 64
#define MAXCAMPOS 12
#define MAXRES 64

/* Working folder given to PW_iInit. The pending transaction and the counter live there as files,
   so they outlast the process. */
static char g_pasta[512];
/* Set by PW_iInit and cleared by PW_End; PW_iNewTransac, PW_iExecTransac and PW_iConfirmation
   refuse to work without it. */
static int g_iniciada;
static char g_linhas[MAXLINHAS][MAXCAMPOS][PW_TAMTEXTO];
static int g_ncampos[MAXLINHAS];
static int g_nlinhas;
/* Index of the script line that PW_iExecTransac looks at next. */
static int g_passo;
static int g_oferecido = -1;   /* step of the capture item waiting for its answer */
/* Set by PW_iAddParam when the offered item gets its answer, and used up by the next
   PW_iExecTransac. */
static int g_respondido;
/* Last capture answered, the place to go back to when the next one is left unanswered; -1 when
   there is none. */
static int g_capturaAnterior = -1;
/* Set by PW_iPPAbort; it holds until the next PW_iNewTransac. */
static int g_abortado;
static int g_oper;
/* Turns of PW_iPPEventLoop that still answer PWRET_NOTHING. */
static int g_esperas;
static int g_nTransacao;
/* Answer fields of the current transaction, one entry for an info code; setting g_nres to 0
   empties the table. */
static struct { short info; char valor[1024]; } g_res[MAXRES];
static int g_nres;

/* Closing the file after the line puts it on disk at once. The scripted crashes need this, since
   _exit does not flush stdio buffers. */
static void diario(const char* fmt, ...)
{
    const char* arq = getenv("KALVO_PGWEB_DIARIO");
    if (!arq || !*arq)
        return;
    FILE* f = fopen(arq, "a");
    if (!f)
        return;
    va_list ap;
    va_start(ap, fmt);
    vfprintf(f, fmt, ap);
    va_end(ap);
    fputc('\n', f);
    fclose(f);
}

static void copiar(char* destino, const char* origem, size_t tam)
{
    /* Cuts the text to tam - 1 characters and ends it with a NUL; a null source gives an empty
       text. */
    snprintf(destino, tam, "%s", origem ? origem : "");
}

static void lerRoteiro(void)
{
    /* Cleared before the file is opened, so a missing script leaves no lines at all: PW_iInit then
       answers PWRET_OK and a transaction is approved without asking anything. */
    g_nlinhas = 0;
    const char* arq = getenv("KALVO_PGWEB_ROTEIRO");
    FILE* f = arq && *arq ? fopen(arq, "r") : NULL;
    if (!f)
        return;
    char linha[2048];
    while (g_nlinhas < MAXLINHAS && fgets(linha, sizeof linha, f)) {
        linha[strcspn(linha, "\r\n")] = 0;
        if (!linha[0] || linha[0] == '#')
            continue;
        int n = 0;
        char* p = linha;
        for (;;) {
            /* An empty field between two tabs keeps its place, so the fields after it do not
               shift. */
            char* tab = strchr(p, '\t');
            if (tab)
                *tab = 0;
            if (n < MAXCAMPOS)
                copiar(g_linhas[g_nlinhas][n++], p, PW_TAMTEXTO);
            if (!tab)
                break;
            p = tab + 1;
        }
        g_ncampos[g_nlinhas++] = n;
    }
    fclose(f);
}

static const char* campo(int linha, int i)
{
    /* A field the line lacks reads as "", which atoi turns into 0, so trailing fields can be left
       out of the script. The line index itself must be a valid one. */
    return i < g_ncampos[linha] ? g_linhas[linha][i] : "";
}

static int procurar(const char* chave)
{
    /* The first line with the keyword wins, so a second "fim" has no effect. Keywords that may
       repeat, "resultado" and "recusar", are walked by their users instead. */
    for (int i = 0; i < g_nlinhas; i++)
        if (strcmp(campo(i, 0), chave) == 0)
            return i;
    return -1;
}

static void definirResultado(short info, const char* valor)
{
    for (int i = 0; i < g_nres; i++)
        if (g_res[i].info == info) {
            /* Replacing in place makes the last value win, which is how script lines override the
               defaults set by terminar. */
            copiar(g_res[i].valor, valor, sizeof g_res[i].valor);
            return;
        }
    /* With the table full, a new code is dropped, while codes already there can still change. */
    if (g_nres < MAXRES) {
        g_res[g_nres].info = info;
        copiar(g_res[g_nres++].valor, valor, sizeof g_res[0].valor);
    }
}

/* NULL means the field was never set, as opposed to set to an empty text; PW_iGetResult turns it
   into PWRET_NOTHING. */
static const char* resultado(short info)
{
    for (int i = 0; i < g_nres; i++)
        if (g_res[i].info == info)
            return g_res[i].valor;
    return NULL;
}

static void caminho(char* destino, size_t tam, const char* nome)
{
    snprintf(destino, tam, "%s/%s", g_pasta, nome);
}

/* The transaction a crash left: request, local reference, NSU, merchant, network. */
static int lerPendente(char campos[5][PW_TAMTEXTO])
{
    char arq[600];
    caminho(arq, sizeof arq, "pendente_falso.txt");
    FILE* f = fopen(arq, "r");
    /* The existence of the file is what says a transaction is pending; an empty file still counts,
       with blank fields. */
    if (!f)
        return 0;
    char linha[1024] = "";
    if (!fgets(linha, sizeof linha, f))
        linha[0] = 0;
    fclose(f);
    linha[strcspn(linha, "\r\n")] = 0;
    char* p = linha;
    for (int i = 0; i < 5; i++) {
        char* tab = strchr(p, '\t');
        if (tab)
            *tab = 0;
        copiar(campos[i], p, PW_TAMTEXTO);
        /* After the last tab p rests on the final NUL, so the remaining fields come out empty:
           "7", tab, "LOC7" gives "7", "LOC7" and three empty texts. */
        p = tab ? tab + 1 : p + strlen(p);
    }
    return 1;
}

/* The counter is kept in a file so that numbers go on rising after a crash or a new process. A
   missing or unreadable counter counts as 0, and the first number is 1. */
static int proximoNumero(void)
{
    char arq[600];
    caminho(arq, sizeof arq, "contador_falso.txt");
    int n = 0;
    FILE* f = fopen(arq, "r");
    if (f) {
        if (fscanf(f, "%d", &n) != 1)
            n = 0;
        fclose(f);
    }
    n++;
    f = fopen(arq, "w");
    if (f) {
        fprintf(f, "%d\n", n);
        fclose(f);
    }
    return n;
}

short PW_iInit(const char* pszWorkingDir)
{
    diario("PW_iInit(%s)", pszWorkingDir ? pszWorkingDir : "");
    copiar(g_pasta, pszWorkingDir, sizeof g_pasta);
    size_t n = strlen(g_pasta);
    /* caminho puts in its own slash, so a trailing one is removed; the length test keeps a lone
       "/" from becoming an empty path. */
    if (n > 1 && g_pasta[n - 1] == '/')
        g_pasta[n - 1] = 0;
    lerRoteiro();
    int i = procurar("init");
    short r = i >= 0 ? (short)atoi(campo(i, 1)) : PWRET_OK;
    /* Only a success turns into PWRET_ALREADYINIT; a failure code in the script is returned as it
       is and leaves g_iniciada unchanged. */
    if (r == PWRET_OK && g_iniciada)
        r = PWRET_ALREADYINIT;
    if (r == PWRET_OK || r == PWRET_ALREADYINIT)
        g_iniciada = 1;
    return r;
}

short PW_iNewTransac(unsigned char bOper)
{
    diario("PW_iNewTransac(%d)", bOper);
    if (!g_iniciada)
        return PWRET_NOTINIT;
    /* Reading the script again lets a test change it between transactions without a new PW_iInit. */
    lerRoteiro();
    g_oper = bOper;
    g_passo = 0;
    g_oferecido = -1;
    g_capturaAnterior = -1;
    g_respondido = 0;
    g_abortado = 0;
    /* Forgets the answers of the transaction before; the pending file is not touched. */
    g_nres = 0;
    return PWRET_OK;
}

short PW_iAddParam(unsigned short wParam, const char* pszValue)
{
    /* Field 5 of a "campo" line marks a hidden entry, whose value goes to the journal as "***".
       This must be worked out before the line is written. */
    int oculto = g_oferecido >= 0 && wParam == 0x1000 + g_oferecido
        && strcmp(campo(g_oferecido, 0), "campo") == 0 && atoi(campo(g_oferecido, 5)) == 1;
    diario("PW_iAddParam(%d,%s)", wParam, oculto ? "***" : (pszValue ? pszValue : ""));
    /* Only the identifier of the offered item counts as its answer. Other parameters are journaled
       and accepted without effect, and the value is neither kept nor checked against the field's
       limits. */
    if (g_oferecido >= 0 && wParam == 0x1000 + g_oferecido)
        g_respondido = 1;
    return PWRET_OK;
}

static void preencherItem(PW_GetData* d, int passo)
{
    memset(d, 0, sizeof *d);
    d->wIdentificador = (unsigned short)(0x1000 + passo);
    const char* tipo = campo(passo, 0);
    if (strcmp(tipo, "menu") == 0) {
        d->bTipoDeDado = PWDAT_MENU;
        copiar(d->szPrompt, campo(passo, 1), sizeof d->szPrompt);
        char opcoes[PW_TAMTEXTO];
        /* Split in a copy, because cutting at the bars would spoil the script line for a second
           showing. */
        copiar(opcoes, campo(passo, 2), sizeof opcoes);
        char* p = opcoes;
        while (*p && d->bNumOpcoesMenu < PW_MAXOPCOES) {
            char* barra = strchr(p, '|');
            if (barra)
                *barra = 0;
            copiar(d->vszTextoMenu[d->bNumOpcoesMenu], p, PW_TAMTEXTO);
            /* The value is the position counted from 1: "Credito|Debito" gives the values "1" and
               "2". */
            snprintf(d->vszValorMenu[d->bNumOpcoesMenu], PW_TAMTEXTO, "%d", d->bNumOpcoesMenu + 1);
            d->bNumOpcoesMenu++;
            if (!barra)
                break;
            p = barra + 1;
        }
        /* "menu ... cheio": a library that fills its texts to the brim, without their NUL, and
           counts more options than its table has rows */
        if (strcmp(campo(passo, 3), "cheio") == 0) {
            memset(d->szPrompt, 'P', sizeof d->szPrompt);
            for (int i = 0; i < PW_MAXOPCOES; i++) {
                memset(d->vszTextoMenu[i], 'O', PW_TAMTEXTO);
                memset(d->vszValorMenu[i], '9', PW_TAMTEXTO);
            }
            d->bNumOpcoesMenu = 200;
        }
    } else if (strcmp(tipo, "campo") == 0) {
        d->bTipoDeDado = PWDAT_TYPED;
        copiar(d->szPrompt, campo(passo, 1), sizeof d->szPrompt);
        /* The casts keep the low eight bits, so numbers in the script should stay within 0 to 255.
           The order of the fields is shared with PW_iAddParam, which reads the hidden mark from
           field 5 too. */
        d->bTiposEntradaPermitidos = (unsigned char)atoi(campo(passo, 2));
        d->bTamanhoMinimo = (unsigned char)atoi(campo(passo, 3));
        d->bTamanhoMaximo = (unsigned char)atoi(campo(passo, 4));
        d->bOcultarDadosDigitados = (unsigned char)atoi(campo(passo, 5));
        copiar(d->szMascaraDeCaptura, campo(passo, 6), sizeof d->szMascaraDeCaptura);
        copiar(d->szValorInicial, campo(passo, 7), sizeof d->szValorInicial);
    } else if (strcmp(tipo, "mensagem") == 0) {
        d->bTipoDeDado = PWDAT_DSPCHECKOUT;
        copiar(d->szPrompt, campo(passo, 1), sizeof d->szPrompt);
    } else if (strcmp(tipo, "qrcode") == 0) {
        d->bTipoDeDado = PWDAT_DSPQRCODE;
        copiar(d->szPrompt, campo(passo, 1), sizeof d->szPrompt);
    } else if (strcmp(tipo, "pinpad") == 0) {
        const char* k = campo(passo, 1);
        /* A kind other than "digitacao" and "remover" is taken as a card reading. */
        d->bTipoDeDado = strcmp(k, "digitacao") == 0 ? PWDAT_PPENTRY
            : strcmp(k, "remover") == 0              ? PWDAT_PPREMCRD
                                                     : PWDAT_CARDINF;
        copiar(d->szPrompt, strcmp(k, "remover") == 0 ? "RETIRE O CARTAO" : "INSIRA OU APROXIME O CARTAO",
               sizeof d->szPrompt);
        /* Starts the countdown of PW_iPPEventLoop: with 2 here it answers PWRET_NOTHING twice and
           then PWRET_OK. */
        g_esperas = atoi(campo(passo, 2));
    }
}

/* Ends the transaction as the "fim" line says, or approves it when there is none. The refused
   endings return early with just a message, before a number is drawn or the "resultado" lines are
   applied. */
static short terminar(void)
{
    int i = procurar("fim");
    const char* fim = i >= 0 ? campo(i, 1) : "aprovada";
    const char* texto = i >= 0 ? campo(i, 2) : "";
    /* An abort comes before the scripted ending and also sets its text aside, so the message is
       then the fixed one. */
    if (g_abortado || strcmp(fim, "cancelada") == 0) {
        definirResultado(PWINFO_RESULTMSG, *texto && !g_abortado ? texto : "OPERACAO CANCELADA");
        return PWRET_CANCEL;
    }
    if (strcmp(fim, "tempo") == 0) {
        definirResultado(PWINFO_RESULTMSG, *texto ? texto : "TEMPO ESGOTADO");
        return PWRET_TIMEOUT;
    }
    if (strcmp(fim, "negada") == 0) {
        definirResultado(PWINFO_RESULTMSG, *texto ? texto : "TRANSACAO NEGADA");
        return PWRET_DECLINED;
    }
    if (strcmp(fim, "falha") == 0) {
        definirResultado(PWINFO_RESULTMSG, *texto ? texto : "FALHA DE COMUNICACAO");
        return PWRET_INVPARAM;
    }
    /* A communication test stops here: it draws no number, gets no receipt and cannot reach
       "queda". */
    if (g_oper == PWOPER_COMMTEST) {
        definirResultado(PWINFO_RESULTMSG, "COMUNICACAO OK");
        return PWRET_OK;
    }
    int n = proximoNumero();
    char buf[1024];
    /* Defaults first; the script's own lines below replace them. */
    struct { short info; const char* fmt; } padrao[] = {
        {PWINFO_REQNUM, "%d"}, {PWINFO_AUTLOCREF, "LOC%d"}, {PWINFO_AUTEXTREF, "%06d"},
        {PWINFO_AUTHCODE, "A%05d"}, {PWINFO_RECNUM, "REC%d"},
    };
    for (size_t k = 0; k < sizeof padrao / sizeof padrao[0]; k++) {
        /* With n = 7 the fields are "7", "LOC7", "100007", "A00007" and "REC7". */
        snprintf(buf, sizeof buf, padrao[k].fmt, n + (padrao[k].info == PWINFO_AUTEXTREF ? 100000 : 0));
        definirResultado(padrao[k].info, buf);
    }
    definirResultado(PWINFO_RESULTMSG, g_oper == PWOPER_SALE ? "TRANSACAO APROVADA" : "OPERACAO REALIZADA");
    definirResultado(PWINFO_VIRTMERCH, "000123");
    definirResultado(PWINFO_AUTHSYST, "REDEFALSA");
    definirResultado(PWINFO_AUTHSYSTCODE, "125");
    definirResultado(PWINFO_CNFREQ, "1");
    definirResultado(PWINFO_DATETIME, "20261216101500");
    definirResultado(PWINFO_DATETIMERCPT, "20261216101502");
    /* Other operations leave these card fields unset, so PW_iGetResult answers PWRET_NOTHING for
       them unless the script gives them. */
    if (g_oper == PWOPER_SALE) {
        definirResultado(PWINFO_CARDTYPERES, "1");
        definirResultado(PWINFO_INSTALLMRES, "1");
        definirResultado(PWINFO_CARDBIN, "411111");
        definirResultado(PWINFO_CARDMASKED, "411111******1111");
        definirResultado(PWINFO_CARDNAME, "00001");
        definirResultado(PWINFO_BANK, "BANCO FALSO");
        definirResultado(PWINFO_ACQCNPJ, "01.027.058/0001-91");
        definirResultado(PWINFO_TRNSTATUS, "0");
    }
    definirResultado(PWINFO_RCPTMERCH, "COMPROVANTE\nVIA ESTABELECIMENTO");
    definirResultado(PWINFO_RCPTCUST, "COMPROVANTE\nVIA CLIENTE");
    /* Runs after the defaults so that the script wins, and in script order, so the later of two
       lines for one code stays. */
    for (int l = 0; l < g_nlinhas; l++)
        if (strcmp(campo(l, 0), "resultado") == 0) {
            /* "\n" in a script value is a line break of the answer */
            char valor[PW_TAMTEXTO];
            const char* v = campo(l, 2);
            size_t j = 0;
            for (size_t k = 0; v[k] && j + 1 < sizeof valor; k++) {
                if (v[k] == '\\' && v[k + 1] == 'n') {
                    valor[j++] = '\n';
                    k++;
                } else
                    valor[j++] = v[k];
            }
            valor[j] = 0;
            /* Base 0 accepts the code in decimal or as 0x hexadecimal; a leading 0 alone makes it
               octal. */
            definirResultado((short)strtol(campo(l, 1), NULL, 0), valor);
        }
    /* The file must be complete before _exit, and fclose sees to that. It takes the values after
       the overrides, so a request number changed by "resultado" is the one PW_iConfirmation has to
       receive. */
    if (procurar("queda") >= 0) {
        char arq[600];
        caminho(arq, sizeof arq, "pendente_falso.txt");
        FILE* f = fopen(arq, "w");
        if (f) {
            /* The order of the five fields is the one lerPendente reads and PW_iGetResult indexes. */
            fprintf(f, "%s\t%s\t%s\t%s\t%s\n", resultado(PWINFO_REQNUM), resultado(PWINFO_AUTLOCREF),
                    resultado(PWINFO_AUTEXTREF), resultado(PWINFO_VIRTMERCH), resultado(PWINFO_AUTHSYST));
            fclose(f);
        }
        diario("queda");
        _exit(3);
    }
    return PWRET_OK;
}

/* Runs the script up to the next thing to show or capture and hands back one item with
   PWRET_MOREDATA. The caller deals with it and calls again, until the lines run out and terminar
   gives the outcome. */
short PW_iExecTransac(PW_GetData vstGetData[], short* piNumItens)
{
    diario("PW_iExecTransac");
    if (piNumItens)
        *piNumItens = 0;
    if (!g_iniciada)
        return PWRET_NOTINIT;
    char pend[5][PW_TAMTEXTO];
    /* A pending transaction blocks any operation but the communication test until PW_iConfirmation
       removes the file. */
    if (g_oper != PWOPER_COMMTEST && lerPendente(pend)) {
        definirResultado(PWINFO_RESULTMSG, "TRANSACAO PENDENTE");
        return PWRET_PENDTRN;
    }
    if (g_abortado)
        return terminar();
    for (;;) {
        /* What became of the last capture is only known now, at the call after the one that
           offered it. */
        if (g_oferecido >= 0) {
            int passo = g_oferecido;
            g_oferecido = -1;
            if (g_respondido) {
                g_capturaAnterior = passo;
                g_passo = passo + 1;
            } else {
                /* unanswered: back to the capture before it */
                g_passo = g_capturaAnterior >= 0 ? g_capturaAnterior : passo;
                /* Only one step back is remembered; a second unanswered capture in a row repeats
                   itself. */
                g_capturaAnterior = -1;
            }
            g_respondido = 0;
        }
        if (g_passo >= g_nlinhas)
            return terminar();
        const char* tipo = campo(g_passo, 0);
        if (strcmp(tipo, "menu") == 0 || strcmp(tipo, "campo") == 0) {
            preencherItem(&vstGetData[0], g_passo);
            /* g_passo stays on the capture until the answer is known, unlike the items below,
               which expect none and move on at once. */
            g_oferecido = g_passo;
            *piNumItens = 1;
            return PWRET_MOREDATA;
        }
        if (strcmp(tipo, "mensagem") == 0 || strcmp(tipo, "qrcode") == 0 || strcmp(tipo, "pinpad") == 0) {
            preencherItem(&vstGetData[0], g_passo);
            g_passo++;
            *piNumItens = 1;
            return PWRET_MOREDATA;
        }
        /* Lines such as "resultado", "fim" and "queda" show nothing and are passed over; terminar
           looks them up itself, so their place among the steps does not matter. */
        g_passo++;
    }
}

short PW_iGetResult(short iInfo, char* pszData, unsigned long ulDataSize)
{
    diario("PW_iGetResult(%d)", iInfo);
    if (!pszData || ulDataSize == 0)
        return PWRET_INVPARAM;
    /* Leaves an empty text for the returns below that find nothing. */
    pszData[0] = 0;
    /* These codes are read from the file and not from g_res, so a new process can ask about the
       transaction a crash left. The subtraction relies on the codes running in the order of the
       file's fields. */
    if (iInfo >= PWINFO_PNDREQNUM && iInfo <= PWINFO_PNDAUTHSYST) {
        char pend[5][PW_TAMTEXTO];
        if (!lerPendente(pend))
            return PWRET_NOTHING;
        copiar(pszData, pend[iInfo - PWINFO_PNDREQNUM], ulDataSize);
        return PWRET_OK;
    }
    const char* v = resultado(iInfo);
    if (!v)
        return PWRET_NOTHING;
    /* a value "<cheio>" fills the whole buffer, leaving no NUL */
    if (strcmp(v, "<cheio>") == 0) {
        memset(pszData, 'X', ulDataSize);
        return PWRET_OK;
    }
    /* A longer value is cut to the buffer and still returns PWRET_OK. */
    copiar(pszData, v, ulDataSize);
    return PWRET_OK;
}

#ifndef SEM_CONFIRMACAO
short PW_iConfirmation(unsigned long ulResult, const char* pszReqNum, const char* pszLocRef, const char* pszExtRef,
                       const char* pszVirtMerch, const char* pszAuthSyst)
{
    diario("PW_iConfirmation(%lu,%s,%s,%s,%s,%s)", ulResult, pszReqNum, pszLocRef, pszExtRef, pszVirtMerch,
           pszAuthSyst);
    if (!g_iniciada)
        return PWRET_NOTINIT;
    /* Read again so that a test can change the script between the approval and the confirmation. */
    lerRoteiro();
    /* A refusal returns before the pending file is touched, so the transaction stays pending. */
    for (int l = 0; l < g_nlinhas; l++)
        if (strcmp(campo(l, 0), "recusar") == 0 && strcmp(campo(l, 1), pszReqNum ? pszReqNum : "") == 0)
            return PWRET_INVPARAM;
    /* The process ends with the call journaled but the pending file still there, so the next run
       meets the transaction again. */
    if (procurar("queda_confirmacao") >= 0) {
        diario("queda");
        _exit(4);
    }
    char pend[5][PW_TAMTEXTO];
    /* Only the request number is compared. Another number also gets PWRET_OK but leaves the file,
       and ulResult is journaled without changing what happens. */
    if (lerPendente(pend) && strcmp(pend[0], pszReqNum ? pszReqNum : "") == 0) {
        char arq[600];
        caminho(arq, sizeof arq, "pendente_falso.txt");
        remove(arq);
    }
    return PWRET_OK;
}
#endif

short PW_iPPEventLoop(char* pszDisplay, unsigned long ulDisplaySize)
{
    diario("PW_iPPEventLoop");
    if (pszDisplay && ulDisplaySize)
        pszDisplay[0] = 0;
    /* Tested before the waits, so an abort cuts the countdown short. */
    if (g_abortado)
        return PWRET_CANCEL;
    if (g_esperas > 0) {
        g_esperas--;
        if (pszDisplay)
            copiar(pszDisplay, "AGUARDE", ulDisplaySize);
        return PWRET_NOTHING;
    }
    return PWRET_OK;
}

short PW_iPPAbort(void)
{
    diario("PW_iPPAbort");
    /* Only raises the flag: the next PW_iPPEventLoop answers PWRET_CANCEL and the next
       PW_iExecTransac ends the transaction as cancelled, unless one is pending. */
    g_abortado = 1;
    return PWRET_OK;
}

short PW_iPPDisplay(const char* pszMsg)
{
    diario("PW_iPPDisplay(%s)", pszMsg ? pszMsg : "");
    return PWRET_OK;
}

short PW_iPPGetCPF(unsigned long ulTimeOutMs, char* pszData, unsigned long ulDataSize)
{
    diario("PW_iPPGetCPF(%lu)", ulTimeOutMs);
    lerRoteiro();
    /* A "cpf" line holds the number to return; without one the answer is an empty text and
       PWRET_TIMEOUT, as if nobody had typed. */
    int i = procurar("cpf");
    copiar(pszData, i >= 0 ? campo(i, 1) : "", ulDataSize);
    return i >= 0 ? PWRET_OK : PWRET_TIMEOUT;
}

#ifndef SEM_FIM
short PW_End(void)
{
    diario("PW_End()");
    /* Only the flag is cleared; the pending file and the counter stay for the next PW_iInit. */
    g_iniciada = 0;
    return PWRET_OK;
}
#endif
