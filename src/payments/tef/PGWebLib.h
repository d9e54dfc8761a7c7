/* The PayGo Web library's entry points, answer layouts and codes, as this program uses them.
   Plain C, so that the test stand-in of the library builds from the same definitions. */
#ifndef KALVO_PGWEBLIB_H
#define KALVO_PGWEBLIB_H

#ifdef __cplusplus
extern "C" {
#endif

/* Results of every call. */
enum {
    PWRET_OK = 0,
    PWRET_MOREDATA = -2497,    /* capture the items given, then call PW_iExecTransac again */
    PWRET_NOTHING = -2493,     /* the pinpad is still waiting: call again */
    PWRET_ALREADYINIT = -2494, /* the library was already initialised: fine */
    PWRET_CANCEL = -2490,      /* cancelled on the pinpad or by the operator */
    PWRET_TIMEOUT = -2491,     /* the card did not come in time */
    PWRET_DECLINED = -2480,    /* the host refused the transaction */
    PWRET_PENDTRN = -2599,     /* a transaction of a former run waits for its confirmation */
    PWRET_INVPARAM = -2470,
    PWRET_NOTINIT = -2471
};

/* Operations of PW_iNewTransac. */
enum { PWOPER_SALE = 0x21, PWOPER_ADMIN = 0x20, PWOPER_COMMTEST = 0x24 };

/* Parameters of PW_iAddParam. The capture answers use the identifier of their item. */
enum {
    PWINFO_AUTNAME = 0x15, /* application name */
    PWINFO_AUTVER = 0x16,  /* application version */
    PWINFO_AUTDEV = 0x17,  /* software house */
    PWINFO_AUTCAP = 0x24,  /* capabilities of the automation (bit mask) */
    PWINFO_MERCHCNPJCPF = 0x1C,
    PWINFO_MERCHNAME = 0x1D,
    PWINFO_POSID = 0x11,
    PWINFO_DESTTCPIP = 0x12, /* host address */
    PWINFO_PPCOMPORT = 0x13, /* pinpad port, "AUTO" to search */
    PWINFO_TOTAMNT = 0x25,   /* amount in cents */
    PWINFO_CURRENCY = 0x26,
    PWINFO_FISCALREF = 0x28, /* the caller's identifier of the transaction */
    PWINFO_CARDTYPE = 0x29,  /* 1 credit, 2 debit, 4 voucher, 8 wallet (bit mask) */
    PWINFO_FINTYPE = 0x2A,   /* 1 cash, 2 issuer instalments, 4 merchant, 8 post-dated, 16 issuer credit */
    PWINFO_INSTALLM = 0x2B,
    PWINFO_QRCODESHOW = 0x2C, /* 0 not supported, 1 automatic, 2 pinpad, 3 application */
    PWINFO_SELFSERVICE = 0x2D,
    PWINFO_REDUCEDRCPT = 0x2E
};

/* Answer fields of PW_iGetResult. */
enum {
    PWINFO_RESULTMSG = 0xC1,    /* the operator text */
    PWINFO_REQNUM = 0xC2,       /* request number of the transaction */
    PWINFO_AUTLOCREF = 0xC3,    /* local reference */
    PWINFO_AUTEXTREF = 0xC4,    /* NSU at the host */
    PWINFO_VIRTMERCH = 0xC5,    /* virtual merchant */
    PWINFO_AUTHSYST = 0xC6,     /* network name */
    PWINFO_AUTHSYSTCODE = 0xC7, /* network code */
    PWINFO_AUTHCODE = 0xC8,
    PWINFO_CARDTYPERES = 0xC9, /* 1 credit, 2 debit, 4 voucher, 8 wallet */
    PWINFO_INSTALLMRES = 0xCA,
    PWINFO_TOTAMNTRES = 0xCB,   /* cents */
    PWINFO_CNFREQ = 0xCC,       /* "1": the transaction waits for its confirmation */
    PWINFO_DATETIME = 0xCD,     /* local, yyyyMMddhhmmss */
    PWINFO_DATETIMERCPT = 0xCE, /* host, yyyyMMddhhmmss */
    PWINFO_CARDBIN = 0xCF,
    PWINFO_CARDMASKED = 0xD0, /* masked card number */
    PWINFO_CARDNAME = 0xD1,   /* brand code */
    PWINFO_BANK = 0xD2,       /* issuer */
    PWINFO_ACQCNPJ = 0xD3,
    PWINFO_PSPCODE = 0xD4,
    PWINFO_TRNSTATUS = 0xD5,
    PWINFO_RCPTMERCH = 0xD6, /* store copy */
    PWINFO_RCPTCUST = 0xD7,  /* customer copy */
    PWINFO_RECNUM = 0x32,    /* the host's record number of the transaction */
    /* The transaction a former run left waiting (PWRET_PENDTRN, or after PW_iInit). */
    PWINFO_PNDREQNUM = 0xE1,
    PWINFO_PNDAUTLOCREF = 0xE2,
    PWINFO_PNDAUTEXTREF = 0xE3,
    PWINFO_PNDVIRTMERCH = 0xE4,
    PWINFO_PNDAUTHSYST = 0xE5
};

/* Kinds of a capture item. */
enum {
    PWDAT_MENU = 1,
    PWDAT_TYPED = 2,
    PWDAT_CARDINF = 3,     /* insert or tap the card on the pinpad */
    PWDAT_PPENTRY = 4,     /* the customer types on the pinpad */
    PWDAT_PPREMCRD = 5,    /* remove the card */
    PWDAT_DSPCHECKOUT = 6, /* a message to show */
    PWDAT_DSPQRCODE = 7    /* a QR code to show (the text in szPrompt) */
};

/* Allowed characters of a typed item (bit mask). */
enum { PWTYP_READONLY = 0x00, PWTYP_NUMERIC = 0x01, PWTYP_ALPHA = 0x02, PWTYP_ALPHANUM = 0x03, PWTYP_ALL = 0x07 };

/* Confirmation statuses of PW_iConfirmation. The power-failure undo is the library's fixed code. */
enum {
    PWCNF_CNF_AUTO = 0x00121,
    PWCNF_CNF_MANU_AUT = 0x03221,
    PWCNF_REV_PRN_AUT = 0x30131,
    PWCNF_REV_DISP_AUT = 0x31131,
    PWCNF_REV_PWR_AUT = 0x83131,
    PWCNF_REV_MANU_AUT = 0x12131
};

#define PW_MAXOPCOES 16
#define PW_TAMTEXTO 128

typedef struct {
    unsigned short wIdentificador;
    unsigned char bTipoDeDado;
    char szPrompt[PW_TAMTEXTO];
    unsigned char bNumOpcoesMenu;
    char vszTextoMenu[PW_MAXOPCOES][PW_TAMTEXTO];
    char vszValorMenu[PW_MAXOPCOES][PW_TAMTEXTO];
    char szMascaraDeCaptura[PW_TAMTEXTO];
    unsigned char bTiposEntradaPermitidos;
    unsigned char bOcultarDadosDigitados;
    unsigned char bTamanhoMinimo;
    unsigned char bTamanhoMaximo;
    char szValorInicial[PW_TAMTEXTO];
} PW_GetData;

#define PW_MAXITENS 8

typedef short (*PW_iInit_t)(const char* pszWorkingDir);
typedef short (*PW_iNewTransac_t)(unsigned char bOper);
typedef short (*PW_iAddParam_t)(unsigned short wParam, const char* pszValue);
typedef short (*PW_iExecTransac_t)(PW_GetData vstGetData[], short* piNumItens);
typedef short (*PW_iGetResult_t)(short iInfo, char* pszData, unsigned long ulDataSize);
typedef short (*PW_iConfirmation_t)(unsigned long ulResult, const char* pszReqNum, const char* pszLocRef,
                                    const char* pszExtRef, const char* pszVirtMerch, const char* pszAuthSyst);
typedef short (*PW_iPPEventLoop_t)(char* pszDisplay, unsigned long ulDisplaySize);
typedef short (*PW_iPPAbort_t)(void);
typedef short (*PW_iPPDisplay_t)(const char* pszMsg);
typedef short (*PW_iPPGetCPF_t)(unsigned long ulTimeOutMs, char* pszData, unsigned long ulDataSize);
typedef short (*PW_End_t)(void);

#ifdef __cplusplus
}
#endif

#endif
