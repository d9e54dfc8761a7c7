-- Products: groups, units, the product registry with its sizes, lots and kit
-- recipes, the history of previous prices and the tax tables read with them.

CREATE TABLE GRUPO (
    CODIGO    INTEGER NOT NULL,
    DESCRICAO VARCHAR(60),
    ATIVO     CHAR(1) DEFAULT 'S',
    EMPRESA   INTEGER,
    BAL_CHECK CHAR(1) DEFAULT 'N',
    CONSTRAINT PK_GRUPO PRIMARY KEY (CODIGO)
);
CREATE DESCENDING INDEX IDX_GRUPO_CODIGO_DESC ON GRUPO (CODIGO);

-- Brands and the active ingredients of medicines the product registry picks from.
CREATE TABLE MARCA (
    CODIGO    INTEGER NOT NULL,
    DESCRICAO VARCHAR(60),
    ATIVO     CHAR(1) DEFAULT 'S',
    CONSTRAINT PK_MARCA PRIMARY KEY (CODIGO)
);

CREATE TABLE PRINCIPIO_ATIVO (
    CODIGO    INTEGER NOT NULL,
    DESCRICAO VARCHAR(100),
    CONSTRAINT PK_PRINCIPIO_ATIVO PRIMARY KEY (CODIGO)
);

CREATE TABLE UNIDADE (
    CODIGO    VARCHAR(6) NOT NULL,
    DESCRICAO VARCHAR(60),
    CONSTRAINT PK_UNIDADE PRIMARY KEY (CODIGO)
);

-- Flags hold 'S'/'N'. A kit (COMPOSICAO 'S') moves its components' stock
-- unless it is manufactured (FABRICADO 'S'); EXPLODIR_NF 'S' puts its
-- components on the fiscal document instead of the kit. QTD_FISCAL starts
-- null: a product counts in the fiscal check once a fiscal movement gave it
-- a number.
CREATE TABLE PRODUTO (
    CODIGO              INTEGER NOT NULL,
    EMPRESA             INTEGER,
    DESCRICAO           VARCHAR(120),
    CODBARRA            VARCHAR(20),
    REFERENCIA          VARCHAR(30),
    AUXILIAR            VARCHAR(30),
    UNIDADE             VARCHAR(6),
    GRUPO               INTEGER,
    FK_FORNECEDOR       INTEGER,
    LOCALIZACAO         VARCHAR(40),
    MEDIDAS             VARCHAR(70),
    NCM                 VARCHAR(10),
    CFOP                VARCHAR(4),
    EFISCAL             CHAR(1) DEFAULT 'S',
    ATIVO               CHAR(1) DEFAULT 'S',
    PR_CUSTO            NUMERIC(15,4) DEFAULT 0,
    E_MEDIO             NUMERIC(15,4) DEFAULT 0,
    PR_VENDA            NUMERIC(15,4) DEFAULT 0,
    PRECO_ATACADO       NUMERIC(15,4) DEFAULT 0,
    QTD_ATACADO         NUMERIC(15,4) DEFAULT 0,
    PRECO_PROMO_VAREJO  NUMERIC(15,4) DEFAULT 0,
    PRECO_PROMO_ATACADO NUMERIC(15,4) DEFAULT 0,
    INICIO_PROMOCAO     DATE,
    FIM_PROMOCAO        DATE,
    DESCONTO            NUMERIC(15,4) DEFAULT 0,
    PRECO_VARIAVEL      CHAR(1) DEFAULT 'N',
    PRODUTO_PESADO      CHAR(1) DEFAULT 'N',
    PREFIXO_BALANCA     VARCHAR(8),
    VALIDADE_BAL        SMALLINT,
    QTD_ATUAL           NUMERIC(15,4) DEFAULT 0,
    QTD_FISCAL          NUMERIC(15,4),
    SERVICO             CHAR(1) DEFAULT 'N',
    COMPOSICAO          CHAR(1) DEFAULT 'N',
    FABRICADO           CHAR(1) DEFAULT 'N',
    EXPLODIR_NF         CHAR(1) DEFAULT 'N',
    GRADE               CHAR(1) DEFAULT 'N',
    SERIAL              CHAR(1) DEFAULT 'N',
    CONTROLA_LOTE       CHAR(1) DEFAULT 'N',
    REMEDIO             CHAR(1) DEFAULT 'N',
    IMPCOZ              CHAR(1) DEFAULT 'N',
    TIPO_ALIMENTO       CHAR(1),
    IMPBAR              CHAR(1) DEFAULT 'N',
    EAN_TRIBUTAVEL      VARCHAR(20),
    FOTO                BLOB SUB_TYPE 0,
    DT_CADASTRO         DATE,
    -- fiscal data of the item builder; ORIGEM, MOTIVO_DESONERACAO and ANP are typed codes
    CSTICMS               VARCHAR(4),
    COD_BENEFICIO         VARCHAR(10),
    ORIGEM                VARCHAR(2),
    MOTIVO_DESONERACAO    VARCHAR(2),
    COMBUSTIVEL           CHAR(1) DEFAULT 'N',
    ANP                   VARCHAR(9),
    PBIO                  NUMERIC(15,4) DEFAULT 0,
    GLP                   NUMERIC(15,4) DEFAULT 0,
    GNN                   NUMERIC(15,4) DEFAULT 0,
    GNI                   NUMERIC(15,4) DEFAULT 0,
    ADREMICMSRET          NUMERIC(15,4) DEFAULT 0,
    PESO_LIQ              NUMERIC(15,4) DEFAULT 0,
    FATOR_CONV_TRIBUTAVEL NUMERIC(15,4) DEFAULT 0,
    UNIDADE_TRIBUTAVEL    VARCHAR(6),
    PERC_DIF_MONO         NUMERIC(15,4) DEFAULT 0,
    -- tax reform: the class, its CST, the deferral and the single-phase fuel rates
    CCLASSTRIB            VARCHAR(6),
    CST_IBS_CBS           VARCHAR(3),
    DIF_IBS_PERC          NUMERIC(15,4) DEFAULT 0,
    QTD_BC_MONO           NUMERIC(15,4) DEFAULT 0,
    AD_REM_IBS_UF         NUMERIC(15,4) DEFAULT 0,
    AD_REM_IBS_MUN        NUMERIC(15,4) DEFAULT 0,
    AD_REM_CBS            NUMERIC(15,4) DEFAULT 0,
    -- product registry rules: the fiscal checks, the price chain and the box barcode
    FK_MARCA              INTEGER,
    CSOSN                 VARCHAR(4),
    CEST                  VARCHAR(9),
    MVA                   NUMERIC(15,4) DEFAULT 0,
    PAUTA_ST              NUMERIC(15,4) DEFAULT 0,
    RED_BC_ST             NUMERIC(15,4) DEFAULT 0,
    MODBCST               SMALLINT,
    FCP                   NUMERIC(15,4) DEFAULT 0,
    FCP_ST                NUMERIC(15,4) DEFAULT 0,
    VFCPSTRET             NUMERIC(15,2) DEFAULT 0,
    CSTS                  VARCHAR(3),
    NAT_REC_PIS           VARCHAR(3),
    NAT_REC_COFINS        VARCHAR(3),
    CFOP_EXTERNO          VARCHAR(4),
    CST_EXTERNO           VARCHAR(4),
    CSOSN_EXTERNO         VARCHAR(4),
    PERC_CUSTO            NUMERIC(15,2) DEFAULT 0,
    PR_CUSTO2             NUMERIC(15,2) DEFAULT 0,
    MARGEM                NUMERIC(15,2) DEFAULT 0,
    PR_CUSTO_ANTERIOR     NUMERIC(15,2) DEFAULT 0,
    IND_MONOFASICO_IBSCBS CHAR(1) DEFAULT 'N',
    CST_IBSCBS_MONO       VARCHAR(3),
    CST_IBS_DEVOL         VARCHAR(3),
    CFOP_DEVOLUCAO        VARCHAR(4),
    CST_IBS_EXTERIOR      VARCHAR(3),
    ALIQ_IS               NUMERIC(15,4) DEFAULT 0,
    COD_BARRA_ATACADO     VARCHAR(20),
    -- what the NFC-e rows of a sale copy: ICMS, PIS/COFINS and the retained ST
    TIPO                  VARCHAR(30),
    ALIQ_ICM              NUMERIC(15,4) DEFAULT 0,
    REDUCAO_BASE          NUMERIC(15,4) DEFAULT 0,
    ALIQ_PIS              NUMERIC(15,4) DEFAULT 0,
    ALIQ_COF              NUMERIC(15,4) DEFAULT 0,
    VBCSTRET              NUMERIC(15,2) DEFAULT 0,
    PST_RET               NUMERIC(15,4) DEFAULT 0,
    VICMS_SUBSTITUTO      NUMERIC(15,2) DEFAULT 0,
    VICMSSTRET            NUMERIC(15,2) DEFAULT 0,
    VBCFCPSTRET           NUMERIC(15,2) DEFAULT 0,
    P_FCP_ST_RET          NUMERIC(15,4) DEFAULT 0,
    -- the NF-e item's copy of the product: external rate, IPI, entry CST, deferral, weights
    ALIQ_ICMS_EXTERNO NUMERIC(15,4) DEFAULT 0,
    ALIQ_IPI          NUMERIC(15,4) DEFAULT 0,
    CSTIPI            VARCHAR(2),
    CSTE              VARCHAR(2),
    ICMS_DIFERIDO     NUMERIC(15,4) DEFAULT 0,
    PESO_L            NUMERIC(15,3) DEFAULT 0,
    PESO_B            NUMERIC(15,3) DEFAULT 0,
    DEDUZ_DESONERACAO CHAR(1) DEFAULT 'N',
    IMPRIME_TICKET    CHAR(1) DEFAULT 'N', -- 'S': the order prints one ticket per unit sold
    -- what the product labels print besides the price: use, colour, last purchase, previous/current price
    APLICACAO         VARCHAR(255),
    COR               VARCHAR(70),
    DT_ULT_COMP       DATE,
    ANTATU            VARCHAR(10),
    ESTOQUE_AVARIADO  NUMERIC(15,3) DEFAULT 0, -- damaged or under warranty, back from returns
    -- the registry form: identity, stock, channels, nutrition, taxes and the tax reform
    ULTFORN                 INTEGER,
    ORDEM_TOUCH             VARCHAR(3),
    FK_PRINCIPIO_ATIVO      INTEGER,
    ESTOQUE_INICIAL         NUMERIC(15,3) DEFAULT 0,
    QTD_MIN                 NUMERIC(15,3) DEFAULT 0,
    COMISSAO                NUMERIC(15,2) DEFAULT 0,
    PESO                    NUMERIC(15,3) DEFAULT 0,
    TEMPO_ESPERA            INTEGER DEFAULT 0,
    ULT_COMPRA              NUMERIC(15,2) DEFAULT 0,
    ULT_COMPRA_ANTERIOR     NUMERIC(15,2) DEFAULT 0,
    PR_VENDA_ANTERIOR       NUMERIC(15,2) DEFAULT 0,
    PR_VENDA_PRAZO          NUMERIC(15,2) DEFAULT 0,
    PAGA_COMISSAO           CHAR(1) DEFAULT 'S',
    USA_TAB_PRECO           CHAR(1) DEFAULT 'N',
    CONTROLA_ESTOQUE_GRADE  CHAR(1) DEFAULT 'N',
    USA_IMEI                CHAR(1) DEFAULT 'N',
    RESTAUTANTE             CHAR(1) DEFAULT 'N',
    INTERNET                CHAR(1) DEFAULT 'N',
    CALORIAS                VARCHAR(7),
    PROTEINAS               VARCHAR(7),
    CARBOIDRATOS            VARCHAR(7),
    SODIO                   VARCHAR(7),
    GORDURAS                VARCHAR(7),
    GORDURA_SAT             VARCHAR(7),
    GORDURA_TRANS           VARCHAR(7),
    FIBRAS                  VARCHAR(7),
    PORCAO                  VARCHAR(7),
    MEDIDA_CASEIRA          VARCHAR(7),
    MVA_NORMAL              NUMERIC(15,4) DEFAULT 0,
    ALIQ_DESON              NUMERIC(15,4) DEFAULT 0,
    COD_ENQ_IPI             VARCHAR(3),
    TIPO_TRIBUTACAO         VARCHAR(20),
    SITUACAO_TRIBUTARIA     VARCHAR(20),
    NCM_NBS                 VARCHAR(12),
    CST_IS                  VARCHAR(3),
    ALIQ_IBS_UF             NUMERIC(15,4) DEFAULT 0,
    ALIQ_IBS_MUN            NUMERIC(15,4) DEFAULT 0,
    ALIQ_CBS                NUMERIC(15,4) DEFAULT 0,
    RED_IBS_PERC            NUMERIC(15,4) DEFAULT 0,
    CRED_PRES_IBS_PERC      NUMERIC(15,4) DEFAULT 0,
    CRED_PRES_CBS_PERC      NUMERIC(15,4) DEFAULT 0,
    ALIQ_MONOFASICA_IBS_UF  NUMERIC(15,4) DEFAULT 0,
    ALIQ_MONOFASICA_IBS_MUN NUMERIC(15,4) DEFAULT 0,
    ALIQ_MONOFASICA_CBS     NUMERIC(15,4) DEFAULT 0,
    IND_BEM_CAPITAL         CHAR(1),
    PERC_RED_ALIQ_IBS       NUMERIC(15,4) DEFAULT 0,
    PERC_RED_ALIQ_CBS       NUMERIC(15,4) DEFAULT 0,
    IND_FUNDO_ESTABILIZACAO CHAR(1),
    VIGENCIA_INI            DATE,
    VIGENCIA_FIM            DATE,
    OBS_TRIBUT_REFORMA      VARCHAR(500),
    -- the service sheet (NFS-e)
    COD_SERVICO_LC116       VARCHAR(10),
    CNAE_SERVICO            VARCHAR(10),
    ALIQ_ISS                NUMERIC(15,4) DEFAULT 0,
    GARANTIA_DIAS           INTEGER DEFAULT 0,
    COD_TRIB_MUN            VARCHAR(20),
    NFSE_UNIDADE_CODIGO     CHAR(1),     -- the service's unit for the municipal NFS-e
    SUJEITO_IS              CHAR(1) DEFAULT 'N',
    CONSTRAINT PK_PRODUTO PRIMARY KEY (CODIGO)
);
CREATE INDEX IDX_PRODUTO_CODBARRA ON PRODUTO (CODBARRA);
-- The till's description search (prefix LIKE) and its scale-label lookup.
CREATE INDEX IDX_PRODUTO_DESCRICAO ON PRODUTO (DESCRICAO);
CREATE INDEX IDX_PRODUTO_PREFIXO_BALANCA ON PRODUTO (PREFIXO_BALANCA);

-- Packagings sold by their own code (AUXILIAR): QUANTIDADE units of the
-- product for PRECO, the whole packaging. ATIVO null counts as 'S'.
CREATE TABLE EMBALAGEM (
    CODIGO         INTEGER NOT NULL,
    FK_CODPRO      INTEGER NOT NULL,
    DESCRICAO      VARCHAR(60),
    QUANTIDADE     NUMERIC(15,4) DEFAULT 1,
    AUXILIAR       VARCHAR(16),
    EAN_TRIBUTAVEL CHAR(1) DEFAULT 'N',
    PRECO          NUMERIC(15,4) DEFAULT 0,
    ATIVO          CHAR(1) DEFAULT 'S',
    -- The pack's abbreviation and measure, per company.
    EMBALAGEM      VARCHAR(3),
    UNI_MEDIDA     VARCHAR(10),
    FK_EMPRESA     INTEGER,
    ENVIA_FV       CHAR(1) DEFAULT 'N',
    CONSTRAINT PK_EMBALAGEM PRIMARY KEY (CODIGO)
);
CREATE INDEX IDX_EMBALAGEM_PRODUTO ON EMBALAGEM (FK_CODPRO);
-- The till compares the code trimmed and in upper case.
CREATE INDEX IDX_EMBALAGEM_AUXILIAR ON EMBALAGEM COMPUTED BY (UPPER(TRIM(AUXILIAR)));

-- Customer price tables of a company. MODO 'P' (or null): ACRESCIMO percent
-- on every list price; any other: a list of products, each with a fixed
-- VALOR or a FATOR on its list price.
CREATE TABLE TABELA_PRECO (
    CODIGO    INTEGER NOT NULL,
    DESCRICAO VARCHAR(60),
    FKEMPRESA INTEGER,
    ATIVO     CHAR(1) DEFAULT 'S',
    MODO      CHAR(1) DEFAULT 'P',
    ACRESCIMO NUMERIC(15,4) DEFAULT 0,
    CONSTRAINT PK_TABELA_PRECO PRIMARY KEY (CODIGO)
);

CREATE TABLE TABELA_PRECO_PROD_DETALHE (
    CODIGO       INTEGER NOT NULL,
    FK_TAB_PRECO INTEGER NOT NULL,
    FK_PRODUTO   INTEGER NOT NULL,
    VALOR        NUMERIC(15,4) DEFAULT 0,
    FATOR        NUMERIC(15,6) DEFAULT 0,
    FKEMPRESA    INTEGER,
    CONSTRAINT PK_TABELA_PRECO_PROD_DETALHE PRIMARY KEY (CODIGO)
);
CREATE INDEX IDX_TABELA_PRECO_DET_TABELA ON TABELA_PRECO_PROD_DETALHE (FK_TAB_PRECO);

-- Size and colour rows of a product with their own stock and price.
CREATE TABLE PRODUTO_GRADE (
    CODIGO     INTEGER NOT NULL,
    FK_PRODUTO INTEGER,
    DESCRICAO  VARCHAR(40),
    TAMANHO    VARCHAR(20),
    COR        VARCHAR(70),
    MEDIDAS    VARCHAR(70),
    QTD        NUMERIC(15,4) DEFAULT 0,
    PRECO      NUMERIC(15,4) DEFAULT 0,
    PRECO_ATACADO NUMERIC(15,2) DEFAULT 0,
    CODBARRAS  VARCHAR(13),
    CONSTRAINT PK_PRODUTO_GRADE PRIMARY KEY (CODIGO)
);

-- Lots of a product, sold first-expiring-first; ATIVO null counts as active.
CREATE TABLE ESTOQUE_LOTE (
    CODIGO        INTEGER NOT NULL,
    FK_PRODUTO    INTEGER,
    FK_GRADE      INTEGER,
    NUMERO_LOTE   VARCHAR(60),
    DT_FABRICACAO DATE,
    DT_VALIDADE   DATE,
    QTD           NUMERIC(15,3) DEFAULT 0,
    FK_FORNECEDOR INTEGER,
    OBSERVACAO    VARCHAR(200),
    DATA_CADASTRO DATE,
    ATIVO         CHAR(1) DEFAULT 'S',
    CONSTRAINT PK_ESTOQUE_LOTE PRIMARY KEY (CODIGO)
);
CREATE INDEX IDX_ESTOQUE_LOTE_PRODUTO ON ESTOQUE_LOTE (FK_PRODUTO, DT_VALIDADE);

-- A kit's recipe: FK_PRODUTO the kit, ID_PRODUTO the component, QUANTIDADE
-- per kit and PRECO the component's price inside the kit (may be null).
CREATE TABLE PRODUTO_COMPOSICAO (
    CODIGO     INTEGER NOT NULL,
    FK_PRODUTO INTEGER NOT NULL,
    ID_PRODUTO INTEGER NOT NULL,
    QUANTIDADE NUMERIC(15,4) DEFAULT 1,
    PRECO      NUMERIC(15,4),
    TOTAL      NUMERIC(15,2) DEFAULT 0, -- PRECO x QUANTIDADE, the component's share of the kit's price
    CUSTO      NUMERIC(15,2) DEFAULT 0, -- the component's unit cost
    CONSTRAINT PK_PRODUTO_COMPOSICAO PRIMARY KEY (CODIGO)
);
-- A component appears once in a kit; CODIGO is numbered by the registry.
CREATE UNIQUE INDEX UNQ_PRODUTO_COMPOSICAO ON PRODUTO_COMPOSICAO (FK_PRODUTO, ID_PRODUTO);

-- Previous sale prices of a product, one row per change.
CREATE TABLE PROD_ULTIMOS_PRECOS (
    CODIGO          INTEGER NOT NULL,
    FKPRODUTO       INTEGER,
    ULTIMO_PRECO    NUMERIC(15,4),
    DT_ULTIMO_PRECO DATE,
    USUARIO         VARCHAR(30),
    CONSTRAINT PK_PROD_ULTIMOS_PRECOS PRIMARY KEY (CODIGO)
);
CREATE DESCENDING INDEX IDX_PROD_ULT_PRECOS_CODIGO_DESC ON PROD_ULTIMOS_PRECOS (CODIGO);

-- The stock journal: E_S the movement letter, QTD_F and QTD_A the fiscal and
-- physical quantities, TRANSACAO the text naming the transaction.
CREATE TABLE ACERTA_ESTOQUE (
    CODIGO     INTEGER NOT NULL,
    FKPRODUTO  INTEGER,
    DATA       DATE,
    E_S        CHAR(1),
    QTD_F      NUMERIC(15,4) DEFAULT 0,
    QTD_A      NUMERIC(15,4) DEFAULT 0,
    TRANSACAO  VARCHAR(60),
    FK_FABRICA INTEGER,
    MOTIVO     VARCHAR(255),
    CONSTRAINT PK_ACERTA_ESTOQUE PRIMARY KEY (CODIGO)
);
CREATE INDEX IDX_ACERTA_ESTOQUE_PRODUTO ON ACERTA_ESTOQUE (FKPRODUTO);

-- Purchases from suppliers with their items and size/colour quantities
-- (keys ID, as the copy's reservation list has them). STATUS 'F' is a finished entry note;
-- FORNECEDOR is the supplier the entry form writes.
CREATE TABLE COMPRA (
    ID            INTEGER NOT NULL,
    FKEMPRESA     INTEGER,
    FKFORNECEDOR  INTEGER,
    DATA          DATE,
    STATUS        CHAR(1),
    FORNECEDOR    INTEGER,
    DTEMISSAO     DATE,
    DTENTRADA     DATE,
    NR_NOTA       VARCHAR(20),
    MODELO        VARCHAR(2),
    SERIE         VARCHAR(3),
    SUBTOTAL      NUMERIC(15,2) DEFAULT 0,
    DESCONTO      NUMERIC(15,2) DEFAULT 0,
    TOTAL         NUMERIC(15,2) DEFAULT 0,
    -- The supplier's NF-e when the purchase came from it.
    EHFISCAL      CHAR(1),
    XML           BLOB SUB_TYPE TEXT,
    CHAVE         VARCHAR(44),
    CONSTRAINT PK_COMPRA PRIMARY KEY (ID)
);

CREATE TABLE COMPRA_ITENS (
    ID          INTEGER NOT NULL,
    FK_COMPRA   INTEGER,
    FK_PRODUTO  INTEGER,
    QTD         NUMERIC(15,4) DEFAULT 0,
    PRECO       NUMERIC(15,4) DEFAULT 0,
    ITEM        INTEGER,
    DESCRICAO   VARCHAR(120),
    VL_UNITARIO NUMERIC(15,4) DEFAULT 0,
    VL_ITEM     NUMERIC(15,2) DEFAULT 0,
    -- the supplier's taxes of the line, read by the NF-e of return
    CFOP        VARCHAR(4),
    CST_ICM     VARCHAR(4),
    BASE_ICMS   NUMERIC(15,2) DEFAULT 0,
    ALIQ_ICMS   NUMERIC(15,4) DEFAULT 0,
    VL_ICMS     NUMERIC(15,2) DEFAULT 0,
    BASE_ST     NUMERIC(15,2) DEFAULT 0,
    VL_ST       NUMERIC(15,2) DEFAULT 0,
    ALIQ_ST     NUMERIC(15,4) DEFAULT 0,
    BASE_IPI    NUMERIC(15,2) DEFAULT 0,
    ALIQ_IPI    NUMERIC(15,4) DEFAULT 0,
    VL_IPI      NUMERIC(15,2) DEFAULT 0,
    BASE_PIS    NUMERIC(15,2) DEFAULT 0,
    ALIQ_PIS    NUMERIC(15,4) DEFAULT 0,
    VL_PIS      NUMERIC(15,2) DEFAULT 0,
    BASE_COF    NUMERIC(15,2) DEFAULT 0,
    ALIQ_COF    NUMERIC(15,4) DEFAULT 0,
    VL_COF      NUMERIC(15,2) DEFAULT 0,
    DESPESA     NUMERIC(15,2) DEFAULT 0,
    FRETE1      NUMERIC(15,2) DEFAULT 0,
    SEGURO      NUMERIC(15,2) DEFAULT 0,
    DESCONTO    NUMERIC(15,2) DEFAULT 0,
    QTD_DEVOLVIDA NUMERIC(15,4) DEFAULT 0, -- what open and finished returns take back
    CONSTRAINT PK_COMPRA_ITENS PRIMARY KEY (ID)
);
CREATE INDEX IDX_COMPRA_ITENS_COMPRA ON COMPRA_ITENS (FK_COMPRA);
-- The product's movement history reads every source by product.
CREATE INDEX IDX_COMPRA_ITENS_PRODUTO ON COMPRA_ITENS (FK_PRODUTO);

CREATE TABLE COMPRA_GRADE (
    CODIGO     INTEGER NOT NULL,
    FK_COMPRA  INTEGER,
    FK_PRODUTO INTEGER,
    FK_GRADE   INTEGER,
    QTD        NUMERIC(15,4) DEFAULT 0,
    PRECO      NUMERIC(15,4) DEFAULT 0,
    CONSTRAINT PK_COMPRA_GRADE PRIMARY KEY (CODIGO)
);
CREATE INDEX IDX_COMPRA_GRADE_COMPRA ON COMPRA_GRADE (FK_COMPRA);

-- Returns to a supplier: the header (the name is spelled so), items and size/colour
-- quantities. SITUACAO 'A' open, 'F' finished, 'C' cancelled; FK_CRECEBER what the supplier owes.
CREATE TABLE DEVOLUCA_COMPRA_M (
    CODIGO                  INTEGER NOT NULL,
    NUMERO_COMPRA           INTEGER,
    FK_FORNECEDOR           INTEGER,
    FK_EMPRESA              INTEGER,
    SITUACAO                CHAR(1) DEFAULT 'A',
    TOTAL                   NUMERIC(15,2) DEFAULT 0,
    FK_NFE                  INTEGER,
    FK_CRECEBER             INTEGER,
    DATA_FINALIZACAO        DATE,
    HORA_FINALIZACAO        TIME,
    FK_USUARIO_FINALIZACAO  INTEGER,
    DATA_CANCELAMENTO       DATE,
    HORA_CANCELAMENTO       TIME,
    FK_USUARIO_CANCELAMENTO INTEGER,
    CONSTRAINT PK_DEVOLUCA_COMPRA_M PRIMARY KEY (CODIGO)
);

CREATE TABLE DEVOLUCAO_COMPRA_D (
    CODIGO                INTEGER NOT NULL,
    FK_DEVOLUCAO_COMPRA_M INTEGER,
    ID_PRODUTO            INTEGER,
    QTD_DEVOLVIDA         NUMERIC(15,4) DEFAULT 0,
    TOTAL                 NUMERIC(15,2) DEFAULT 0,
    FK_COMPRA_ITEM        INTEGER,
    CONSTRAINT PK_DEVOLUCAO_COMPRA_D PRIMARY KEY (CODIGO),
    CONSTRAINT FK_DEVOLUCAO_COMPRA_D_ITEM FOREIGN KEY (FK_COMPRA_ITEM) REFERENCES COMPRA_ITENS (ID)
);
CREATE INDEX IDX_DEVOLUCAO_COMPRA_D_M ON DEVOLUCAO_COMPRA_D (FK_DEVOLUCAO_COMPRA_M);

CREATE TABLE DEVOLUCAO_COMPRA_GRADE (
    CODIGO        INTEGER NOT NULL,
    FK_DEVOLUCAO  INTEGER,
    FK_PRODUTO    INTEGER,
    FK_GRADE      INTEGER,
    QTD_DEVOLVIDA NUMERIC(15,4) DEFAULT 0,
    CONSTRAINT PK_DEVOLUCAO_COMPRA_GRADE PRIMARY KEY (CODIGO)
);
CREATE INDEX IDX_DEVOLUCAO_COMPRA_GRADE_D ON DEVOLUCAO_COMPRA_GRADE (FK_DEVOLUCAO);

-- Registered serial numbers: SITUACAO 'D' available (null too), 'V' sold,
-- 'G' back as damaged or under warranty. The sale-item triggers of the
-- migration book sell, free and take them again.
CREATE TABLE PRODUTO_SERIAL (
    CODIGO        INTEGER NOT NULL,
    ID_PRODUTO    INTEGER NOT NULL,
    NUMERO_SERIE  VARCHAR(60) NOT NULL,
    SITUACAO      CHAR(1) DEFAULT 'D',
    FK_VENDA_ITEM INTEGER,
    DOC_SAIDA     VARCHAR(30),
    DATA_BAIXA    DATE,
    DATA_ENTRADA  DATE,
    FK_COMPRA     INTEGER,
    FK_USUARIO    INTEGER,
    CONSTRAINT PK_PRODUTO_SERIAL PRIMARY KEY (CODIGO),
    CONSTRAINT FK_PRODUTO_SERIAL_COMPRA FOREIGN KEY (FK_COMPRA) REFERENCES COMPRA (ID) ON DELETE SET NULL
);
CREATE INDEX IDX_PRODUTO_SERIAL_ITEM ON PRODUTO_SERIAL (FK_VENDA_ITEM);

-- The official tax classifications of the tax reform.
CREATE TABLE CCLASSTRIB_OFICIAL (
    CCLASSTRIB       VARCHAR(6) NOT NULL,
    CST_IBSCBS       VARCHAR(3),
    DESCR_CST_IBSCBS VARCHAR(200),
    NOME_CCLASSTRIB  VARCHAR(300),
    -- 1: the class demands the regular-taxation group / was withheld before (single-phase fuel)
    IND_GTRIB_REGULAR SMALLINT DEFAULT 0,
    IND_GMONO_RET     SMALLINT DEFAULT 0,
    -- rate reductions of the class, percent
    P_RED_IBS         NUMERIC(15,4) DEFAULT 0,
    P_RED_CBS         NUMERIC(15,4) DEFAULT 0,
    CONSTRAINT PK_CCLASSTRIB_OFICIAL PRIMARY KEY (CCLASSTRIB)
);

-- The classification of a product for a document. The store's own procedure may decide by
-- company, date and document kind; this one gives the product's class and CST and the class's
-- reductions, whatever the other arguments.
SET TERM ^ ;
CREATE PROCEDURE RESOLVE_CCLASSTRIB (
    A_EMPRESA INTEGER, A_PRODUTO INTEGER, A_DATA DATE, A_DOCUMENTO VARCHAR(10), A_DESTINO INTEGER)
RETURNS (
    R_CCLASSTRIB VARCHAR(6), R_CST VARCHAR(3), R_PREDIBS NUMERIC(15,4), R_PREDCBS NUMERIC(15,4),
    IND_GTRIB_REGULAR SMALLINT)
AS
BEGIN
    R_CCLASSTRIB = NULL;
    R_CST = NULL;
    SELECT TRIM(CCLASSTRIB), TRIM(CST_IBS_CBS) FROM PRODUTO WHERE CODIGO = :A_PRODUTO
        INTO :R_CCLASSTRIB, :R_CST;
    R_PREDIBS = 0;
    R_PREDCBS = 0;
    IND_GTRIB_REGULAR = 0;
    SELECT COALESCE(P_RED_IBS, 0), COALESCE(P_RED_CBS, 0), COALESCE(IND_GTRIB_REGULAR, 0)
        FROM CCLASSTRIB_OFICIAL WHERE CCLASSTRIB = :R_CCLASSTRIB
        INTO :R_PREDIBS, :R_PREDCBS, :IND_GTRIB_REGULAR;
    SUSPEND;
END^
SET TERM ; ^

-- Interstate ICMS rates: one row per origin state, one column per destination
-- (Piauí and Tocantins are P_I and T_O).
CREATE TABLE TABELA_ICMS (
    ORIGEM VARCHAR(2) NOT NULL,
    AC NUMERIC(15,2), AL NUMERIC(15,2), AM NUMERIC(15,2), AP NUMERIC(15,2),
    BA NUMERIC(15,2), CE NUMERIC(15,2), DF NUMERIC(15,2), ES NUMERIC(15,2),
    GO NUMERIC(15,2), MA NUMERIC(15,2), MG NUMERIC(15,2), MS NUMERIC(15,2),
    MT NUMERIC(15,2), PA NUMERIC(15,2), PB NUMERIC(15,2), PE NUMERIC(15,2),
    P_I NUMERIC(15,2), PR NUMERIC(15,2), RJ NUMERIC(15,2), RO NUMERIC(15,2),
    RN NUMERIC(15,2), RR NUMERIC(15,2), RS NUMERIC(15,2), SC NUMERIC(15,2),
    SE NUMERIC(15,2), SP NUMERIC(15,2), T_O NUMERIC(15,2),
    CONSTRAINT PK_TABELA_ICMS PRIMARY KEY (ORIGEM)
);

COMMIT;
