-- Fiscal numbering: one counter per company, model ('55', '65', 'RPS') and
-- series, advanced in a short transaction of its own.
CREATE TABLE CONTADOR_FISCAL (
    FKEMPRESA      INTEGER NOT NULL,
    MODELO         VARCHAR(10) NOT NULL,
    SERIE          VARCHAR(10) NOT NULL,
    ULTIMO_NUMERO  INTEGER DEFAULT 0 NOT NULL,
    NUMERO_INICIAL INTEGER,
    CONSTRAINT PK_CONTADOR_FISCAL PRIMARY KEY (FKEMPRESA, MODELO, SERIE)
);

-- NF-e records and the NFC-e correction letters (the columns numbering reads; the
-- document modules add theirs). Keys come from the generators GEN_<table>.
CREATE TABLE NFCE_CARTA (
    CODIGO  INTEGER NOT NULL,
    FK_NFCE INTEGER,
    CONSTRAINT PK_NFCE_CARTA PRIMARY KEY (CODIGO)
);

CREATE TABLE NFE_MASTER (
    CODIGO    INTEGER NOT NULL,
    FKVENDA   INTEGER,
    FKEMPRESA INTEGER,
    NUMERO    INTEGER,
    SERIE     VARCHAR(10),
    PROTOCOLO VARCHAR(60),
    MOVIMENTO CHAR(1),
    GERA_ES   CHAR(1),
    -- the editor's header: SITUACAO '1' open .. '7' contingency; FINALIDADE '3' a return
    MODELO                VARCHAR(10),
    CHAVE                 VARCHAR(50),
    SITUACAO              CHAR(1) DEFAULT '1',
    ID_EMITENTE           INTEGER,
    FK_USUARIO            INTEGER,
    ID_CLIENTE            INTEGER,
    CONSUMIDOR_FINAL      CHAR(1),
    FINALIDADE            CHAR(1) DEFAULT '0',
    INDPAG                SMALLINT,
    TPPAG                 SMALLINT,
    CFOP                  INTEGER,
    DATA_EMISSAO          DATE,
    DATA_SAIDA            DATE,
    NPEDIDO               VARCHAR(60),
    CNF                   VARCHAR(10),
    ID_TRANSPORTADOR      INTEGER,
    TIPO_FRETE            VARCHAR(30),
    PLACA                 VARCHAR(7),
    UFPLACA               VARCHAR(2),
    RNTC                  VARCHAR(8),
    ESPECIE               VARCHAR(40),
    MARCA                 VARCHAR(40),
    NVOL                  VARCHAR(40),
    QVOL                  INTEGER,
    PESOL                 NUMERIC(15,3),
    PESOB                 NUMERIC(15,3),
    OBSFISCO              BLOB SUB_TYPE 1,
    OBSCONTRIBUINTE       BLOB SUB_TYPE 1,
    MOTIVO_CONTIGENCIA    VARCHAR(100),
    FRETE                 NUMERIC(15,2) DEFAULT 0,
    SEGURO                NUMERIC(15,2) DEFAULT 0,
    OUTROS                NUMERIC(15,2) DEFAULT 0,
    DESCONTO              NUMERIC(15,2) DEFAULT 0,
    SUBTOTAL              NUMERIC(15,2) DEFAULT 0,
    BASE_IPI              NUMERIC(15,2) DEFAULT 0,
    BASEICMS              NUMERIC(15,2) DEFAULT 0,
    BASE_ICMS_ST          NUMERIC(15,2) DEFAULT 0,
    BASEICMSPIS           NUMERIC(15,2) DEFAULT 0,
    BASEICMSCOF           NUMERIC(15,2) DEFAULT 0,
    TOTAL_IPI             NUMERIC(15,2) DEFAULT 0,
    TOTALICMS             NUMERIC(15,2) DEFAULT 0,
    VALOR_ICMS_ST         NUMERIC(15,2) DEFAULT 0,
    VALOR_ICMS_MONO_RETEN NUMERIC(15,2) DEFAULT 0,
    VALOR_FCP             NUMERIC(15,2) DEFAULT 0,
    VALOR_FCP_ST          NUMERIC(15,2) DEFAULT 0,
    VALOR_FCP_ST_RET      NUMERIC(15,2) DEFAULT 0,
    TOTALICMSPIS          NUMERIC(15,2) DEFAULT 0,
    TOTALICMSCOFINS       NUMERIC(15,2) DEFAULT 0,
    TOTAL_DESONERACAO     NUMERIC(15,2) DEFAULT 0,
    VIPIDEVOL             NUMERIC(15,2) DEFAULT 0,
    TOTAL                 NUMERIC(15,2) DEFAULT 0,
    VFCPUFDEST            NUMERIC(15,2) DEFAULT 0,
    VICMSUFDEST           NUMERIC(15,2) DEFAULT 0,
    VICMSUFREMET          NUMERIC(15,2) DEFAULT 0,
    TRIB_MUN              NUMERIC(15,2) DEFAULT 0,
    TRIB_IMP              NUMERIC(15,2) DEFAULT 0,
    TRIB_EST              NUMERIC(15,2) DEFAULT 0,
    TRIB_FED              NUMERIC(15,2) DEFAULT 0,
    TPINTEGRA             SMALLINT,
    CNPJ_CARTAO           VARCHAR(20),
    TPBANDEIRA            SMALLINT,
    NUMERO_AUTORIZACAO    VARCHAR(40),
    ID_TERM_PAG           VARCHAR(40),
    CNPJ_PAG              VARCHAR(20),
    FK_VENDEDOR           INTEGER,
    FK_CAIXA              INTEGER,
    TROCO                 NUMERIC(15,2) DEFAULT 0,
    DESPESAS              NUMERIC(15,2) DEFAULT 0,
    TIPO_EMISSAO          VARCHAR(2),
    -- the signed note with its protocol, the cancellation event as SEFAZ registered it
    XML                   BLOB SUB_TYPE TEXT,
    XML_CANCELAMENTO      BLOB SUB_TYPE TEXT,
    FLAG                  CHAR(1),
    -- contingency state: entry (dhCont, with MOTIVO_CONTIGENCIA), a normal send left without
    -- answer, the cStat of the last refusal of the contingency issue, and the EPEC registration
    DH_CONTINGENCIA       TIMESTAMP,
    ENVIO_SEM_RESPOSTA    TIMESTAMP,
    CONT_RECUSA           INTEGER,
    EPEC_PROTOCOLO        VARCHAR(20),
    EPEC_DH_REGISTRO      TIMESTAMP,
    EPEC_XML              BLOB SUB_TYPE TEXT,
    -- set when the note is authorised, denied or marked duplicate
    HORA_EMISSAO          TIME,
    HORA_SAIDA            TIME,
    CHAVE_NFE_REFERENCIADA VARCHAR(44), -- a return: the key of the document it references
    CONSTRAINT PK_NFE_MASTER PRIMARY KEY (CODIGO)
);
CREATE INDEX IX_NFE_MASTER_NUMERO ON NFE_MASTER (FKEMPRESA, SERIE, NUMERO);

-- NFE_MASTER.MOVIMENTO: 'E' entry note, 'S' exit note. An item with EVENDA
-- 'S' came from another document, whose stock it is; GERA_ES 'S' moves stock.
CREATE TABLE NFE_DETALHE (
    CODIGO       INTEGER NOT NULL,
    FKNFE        INTEGER,
    ITEM         INTEGER,
    ID_PRODUTO   INTEGER,
    FK_GRADE     INTEGER,
    FK_LOTE      INTEGER,
    QTD          NUMERIC(15,4) DEFAULT 0,
    EVENDA       CHAR(1),
    GERA_ES      CHAR(1),
    NUMERO_SERIE VARCHAR(60),
    -- the item as the editor fills it: product data, classification, values and taxes
    COD_BARRA              VARCHAR(14),
    NCM                    VARCHAR(10),
    CEST                   VARCHAR(8),
    UNIDADE                VARCHAR(3),
    TIPO                   CHAR(1),
    DESCRICAO              VARCHAR(100),
    DESCRICAO_COMPLEMENTAR VARCHAR(300),
    INFO_ADICIONAIS        VARCHAR(100),
    PESO_L                 NUMERIC(15,3),
    PESO_B                 NUMERIC(15,3),
    TPESO_L                NUMERIC(15,3),
    TPESO_B                NUMERIC(15,3),
    CFOP                   VARCHAR(4),
    CST                    VARCHAR(3),
    CSOSN                  VARCHAR(4),
    CST_PIS                VARCHAR(2),
    CST_COFINS             VARCHAR(2),
    CST_IPI                VARCHAR(2),
    COD_ENQ_IPI            VARCHAR(10),
    PRECO                  NUMERIC(15,3) DEFAULT 0,
    TOTAL                  NUMERIC(15,3) DEFAULT 0,
    FRETE                  NUMERIC(15,2) DEFAULT 0,
    SEGURO                 NUMERIC(15,2) DEFAULT 0,
    OUTROS                 NUMERIC(15,2) DEFAULT 0,
    DESCONTO               NUMERIC(15,2) DEFAULT 0,
    E_MEDIO                NUMERIC(15,2) DEFAULT 0,
    VL_OPERACAO            NUMERIC(15,2) DEFAULT 0,
    BASE_ICMS              NUMERIC(15,2) DEFAULT 0,
    ALIQ_ICMS              NUMERIC(15,4) DEFAULT 0,
    VALOR_ICMS             NUMERIC(15,2) DEFAULT 0,
    MVA                    NUMERIC(15,4),
    MODBCST                SMALLINT,
    P_RED_BC_ST            NUMERIC(15,4) DEFAULT 0,
    BASE_ICMS_ST           NUMERIC(15,2) DEFAULT 0,
    ALIQ_ICMS_ST           NUMERIC(15,4) DEFAULT 0,
    VALOR_ICMS_ST          NUMERIC(15,2) DEFAULT 0,
    PST_RET                NUMERIC(15,4) DEFAULT 0,
    VICMS_SUBSTITUTO       NUMERIC(15,2) DEFAULT 0,
    VBCSTRET               NUMERIC(15,2) DEFAULT 0,
    VICMSSTRET             NUMERIC(15,2) DEFAULT 0,
    VALOR_ICMS_ST_RET      NUMERIC(15,2) DEFAULT 0,
    VBCFCP                 NUMERIC(15,2) DEFAULT 0,
    P_FCP                  NUMERIC(15,4) DEFAULT 0,
    VALOR_FCP              NUMERIC(15,2) DEFAULT 0,
    VBCFCPST               NUMERIC(15,2) DEFAULT 0,
    P_FCP_ST               NUMERIC(15,4) DEFAULT 0,
    VALOR_FCP_ST           NUMERIC(15,2) DEFAULT 0,
    VBCFCPSTRET            NUMERIC(15,2) DEFAULT 0,
    P_FCP_ST_RET           NUMERIC(15,4) DEFAULT 0,
    VALOR_FCP_ST_RET       NUMERIC(15,2) DEFAULT 0,
    VBCUFDEST              NUMERIC(15,2) DEFAULT 0,
    VFCP                   NUMERIC(15,4) DEFAULT 0,
    PICMSUFDEST            NUMERIC(15,4) DEFAULT 0,
    PICMSINTER             NUMERIC(15,4) DEFAULT 0,
    PICMSINTERPART         NUMERIC(15,4) DEFAULT 0,
    VFCPUFDEST             NUMERIC(15,2) DEFAULT 0,
    VICMSUFDEST            NUMERIC(15,2) DEFAULT 0,
    VICMSUFREMET           NUMERIC(15,2) DEFAULT 0,
    VBCSTDEST              NUMERIC(15,2) DEFAULT 0,
    VICMSSTDEST            NUMERIC(15,2) DEFAULT 0,
    BASE_PIS_ICMS          NUMERIC(15,2) DEFAULT 0,
    ALIQ_PIS_ICMS          NUMERIC(15,4) DEFAULT 0,
    VALOR_PIS_ICMS         NUMERIC(15,2) DEFAULT 0,
    BASE_COFINS_ICMS       NUMERIC(15,2) DEFAULT 0,
    ALIQ_COFINS_ICMS       NUMERIC(15,4) DEFAULT 0,
    VALOR_COFINS_ICMS      NUMERIC(15,2) DEFAULT 0,
    BASE_IPI               NUMERIC(15,2) DEFAULT 0,
    ALIQ_IPI               NUMERIC(15,4) DEFAULT 0,
    VALOR_IPI              NUMERIC(15,2) DEFAULT 0,
    PDEVOL                 NUMERIC(15,4) DEFAULT 0,
    VIPIDEVOL              NUMERIC(15,2) DEFAULT 0,
    VICMSDESON             NUMERIC(15,2) DEFAULT 0,
    MOTDESICMS             SMALLINT,
    DEDUZ_DESON            CHAR(1) DEFAULT 'N',
    BASE_DESONERACAO       NUMERIC(15,2) DEFAULT 0,
    ALIQ_DESONERACAO       NUMERIC(15,4) DEFAULT 0,
    PICMSDEFERIDO          NUMERIC(15,4) DEFAULT 0,
    VICMSDEFERIDO          NUMERIC(15,2) DEFAULT 0,
    VALOR_ICMS_MONO_RETEN  NUMERIC(15,2) DEFAULT 0,
    TRIB_FED               NUMERIC(15,2) DEFAULT 0,
    TRIB_IMP               NUMERIC(15,2) DEFAULT 0,
    TRIB_EST               NUMERIC(15,2) DEFAULT 0,
    TRIB_MUN               NUMERIC(15,2) DEFAULT 0,
    E_S                    CHAR(1),
    NPEDIDO                INTEGER,
    ITEM_REF               INTEGER,
    CHAVE_REF              VARCHAR(44), -- a return: the key of the note this item came from
    EMPROMO                CHAR(1) DEFAULT 'N',
    SITUACAO               CHAR(1),
    FLAG                   CHAR(1),
    BLOQUEADO              CHAR(1),
    EXCLUIR                CHAR(1),
    COD_PROD_ANP_COMB      VARCHAR(9),
    DESC_ANP_COMB          VARCHAR(95),
    UF_CON_COMB            VARCHAR(2),
    CONSTRAINT PK_NFE_DETALHE PRIMARY KEY (CODIGO)
);
CREATE INDEX IX_NFE_DETALHE_NOTA ON NFE_DETALHE (FKNFE);
CREATE INDEX IX_NFE_DETALHE_PRODUTO ON NFE_DETALHE (ID_PRODUTO);

CREATE TABLE NFE_FATURA (
    CODIGO INTEGER NOT NULL,
    FKNFE  INTEGER,
    NUMERO          VARCHAR(10),
    DATA_VENCIMENTO DATE,
    VALOR           NUMERIC(15,2) DEFAULT 0,
    FKEMPRESA       INTEGER,
    PATH_PDF_BOLETO VARCHAR(500),
    CONSTRAINT PK_NFE_FATURA PRIMARY KEY (CODIGO)
);

CREATE TABLE NFE_REFERENCIA (
    CODIGO INTEGER NOT NULL,
    FK_NFE INTEGER,
    REFERENCIA VARCHAR(50),
    CONSTRAINT PK_NFE_REFERENCIA PRIMARY KEY (CODIGO)
);

CREATE TABLE NFE_CARTA (
    CODIGO INTEGER NOT NULL,
    FK_NFE INTEGER,
    CONSTRAINT PK_NFE_CARTA PRIMARY KEY (CODIGO)
);

-- Service invoices: only the receipt (RPS) numbering is read here.
CREATE TABLE NFSE_MASTER (
    CODIGO     INTEGER NOT NULL,
    FKEMPRESA  INTEGER,
    NUMERO_RPS INTEGER,
    SERIE_RPS  VARCHAR(10),
    CONSTRAINT PK_NFSE_MASTER PRIMARY KEY (CODIGO)
);

CREATE SEQUENCE GEN_NFE_MASTER;
CREATE SEQUENCE GEN_NFE_DETALHE;
CREATE SEQUENCE GEN_NFE_FATURA;
CREATE SEQUENCE GEN_NFE_REFERENCIA;
CREATE SEQUENCE GEN_NFE_CARTA;

-- NF-e numbers sent without an answer, kept until voided or cancelled. No foreign key: the
-- contingency note may go while the old number still needs resolving.
CREATE SEQUENCE GEN_NFE_NUMERO_PENDENTE;
CREATE TABLE NFE_NUMERO_PENDENTE (
    CODIGO           INTEGER NOT NULL,
    FKEMPRESA        INTEGER NOT NULL,
    SERIE            VARCHAR(10) NOT NULL,
    NUMERO           INTEGER NOT NULL,
    CHAVE            VARCHAR(44) NOT NULL,
    XML              BLOB SUB_TYPE TEXT,
    FK_NFE_MASTER    INTEGER,
    DATAHORA         TIMESTAMP NOT NULL,
    SITUACAO         CHAR(1) DEFAULT 'P',
    TENTATIVAS       INTEGER DEFAULT 0,
    ULTIMA_TENTATIVA TIMESTAMP,
    RESOLVIDO_EM     TIMESTAMP,
    MOTIVO           VARCHAR(500),
    CONSTRAINT PK_NFE_NUMERO_PENDENTE PRIMARY KEY (CODIGO)
);
CREATE INDEX IDX_NFE_NUMERO_PENDENTE_SIT ON NFE_NUMERO_PENDENTE (SITUACAO);
CREATE INDEX IDX_NFE_NUMERO_PENDENTE_NOTA ON NFE_NUMERO_PENDENTE (FK_NFE_MASTER);

COMMIT;

-- Approximate tax burden per NCM (rates as decimal text, comma or point), and the
-- official NCM description; loaded from the public table, not by this program.
CREATE TABLE IBPT (
    CODIGO            VARCHAR(10) NOT NULL,
    DESCRICAO         VARCHAR(500),
    NACIONALFEDERAL   VARCHAR(20),
    IMPORTADOSFEDERAL VARCHAR(20),
    ESTADUAL          VARCHAR(20),
    MUNICIPAL         VARCHAR(20),
    CONSTRAINT PK_IBPT PRIMARY KEY (CODIGO)
);

-- Natures of operation: the NF-e header's list shows the active ones; an inactive
-- code still names the notes that used it.
CREATE TABLE CFOP (
    CODIGO    INTEGER NOT NULL,
    DESCRICAO VARCHAR(500),
    ATIVO     CHAR(1) DEFAULT 'S',
    CONSTRAINT PK_CFOP PRIMARY KEY (CODIGO)
);

-- Motives of desonerated ICMS, in the order of the item's motive list (MOTDESICMS
-- holds the position, 0 first).
CREATE TABLE MOTIVO_DESONERACAO (
    CODIGO    INTEGER NOT NULL,
    DESCRICAO VARCHAR(200),
    CONSTRAINT PK_MOTIVO_DESONERACAO PRIMARY KEY (CODIGO)
);
INSERT INTO MOTIVO_DESONERACAO (CODIGO, DESCRICAO) VALUES (1, '1 - Táxi');
INSERT INTO MOTIVO_DESONERACAO (CODIGO, DESCRICAO) VALUES (2, '2 - Deficiente físico');
INSERT INTO MOTIVO_DESONERACAO (CODIGO, DESCRICAO) VALUES (3, '3 - Produtor agropecuário');
INSERT INTO MOTIVO_DESONERACAO (CODIGO, DESCRICAO) VALUES (4, '4 - Frotista/Locadora');
INSERT INTO MOTIVO_DESONERACAO (CODIGO, DESCRICAO) VALUES (5, '5 - Diplomático/Consular');
INSERT INTO MOTIVO_DESONERACAO (CODIGO, DESCRICAO) VALUES (6, '6 - Utilitários e motocicletas da Amazônia Ocidental e áreas de livre comércio');
INSERT INTO MOTIVO_DESONERACAO (CODIGO, DESCRICAO) VALUES (7, '7 - SUFRAMA');
INSERT INTO MOTIVO_DESONERACAO (CODIGO, DESCRICAO) VALUES (8, '8 - Venda a órgão público');
INSERT INTO MOTIVO_DESONERACAO (CODIGO, DESCRICAO) VALUES (9, '9 - Outros');
INSERT INTO MOTIVO_DESONERACAO (CODIGO, DESCRICAO) VALUES (10, '10 - Deficiente condutor');
INSERT INTO MOTIVO_DESONERACAO (CODIGO, DESCRICAO) VALUES (11, '11 - Deficiente não condutor');
INSERT INTO MOTIVO_DESONERACAO (CODIGO, DESCRICAO) VALUES (12, '12 - Órgão de fomento e desenvolvimento agropecuário');
INSERT INTO MOTIVO_DESONERACAO (CODIGO, DESCRICAO) VALUES (16, '16 - Olimpíadas Rio 2016');
INSERT INTO MOTIVO_DESONERACAO (CODIGO, DESCRICAO) VALUES (90, '90 - Solicitado pelo Fisco');

COMMIT;

-- The official code lists of the product registry: the Simples Nacional's CSOSN, the PIS/COFINS
-- CST (the table is so spelled) and the IPI CST; TIPO 'E' entries, 'S' exits.
CREATE TABLE CSOSN (
    CODIGO    VARCHAR(3) NOT NULL,
    DESCRICAO VARCHAR(150),
    CONSTRAINT PK_CSOSN PRIMARY KEY (CODIGO)
);
INSERT INTO CSOSN (CODIGO, DESCRICAO) VALUES ('101', 'Tributada pelo Simples Nacional com permissão de crédito');
INSERT INTO CSOSN (CODIGO, DESCRICAO) VALUES ('102', 'Tributada pelo Simples Nacional sem permissão de crédito');
INSERT INTO CSOSN (CODIGO, DESCRICAO) VALUES ('103', 'Isenção do ICMS no Simples Nacional para faixa de receita bruta');
INSERT INTO CSOSN (CODIGO, DESCRICAO) VALUES ('201', 'Tributada pelo Simples Nacional com permissão de crédito e com cobrança do ICMS por substituição tributária');
INSERT INTO CSOSN (CODIGO, DESCRICAO) VALUES ('202', 'Tributada pelo Simples Nacional sem permissão de crédito e com cobrança do ICMS por substituição tributária');
INSERT INTO CSOSN (CODIGO, DESCRICAO) VALUES ('203', 'Isenção do ICMS no Simples Nacional para faixa de receita bruta e com cobrança do ICMS por substituição tributária');
INSERT INTO CSOSN (CODIGO, DESCRICAO) VALUES ('300', 'Imune');
INSERT INTO CSOSN (CODIGO, DESCRICAO) VALUES ('400', 'Não tributada pelo Simples Nacional');
INSERT INTO CSOSN (CODIGO, DESCRICAO) VALUES ('500', 'ICMS cobrado anteriormente por substituição tributária (substituído) ou por antecipação');
INSERT INTO CSOSN (CODIGO, DESCRICAO) VALUES ('900', 'Outros');

CREATE TABLE CTS_PIS_COFINS (
    CODIGO    VARCHAR(2) NOT NULL,
    DESCRICAO VARCHAR(150),
    TIPO      CHAR(1),
    CONSTRAINT PK_CTS_PIS_COFINS PRIMARY KEY (CODIGO)
);
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('01', 'Operação Tributável com Alíquota Básica', 'S');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('02', 'Operação Tributável com Alíquota Diferenciada', 'S');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('03', 'Operação Tributável com Alíquota por Unidade de Medida de Produto', 'S');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('04', 'Operação Tributável Monofásica - Revenda a Alíquota Zero', 'S');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('05', 'Operação Tributável por Substituição Tributária', 'S');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('06', 'Operação Tributável a Alíquota Zero', 'S');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('07', 'Operação Isenta da Contribuição', 'S');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('08', 'Operação sem Incidência da Contribuição', 'S');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('09', 'Operação com Suspensão da Contribuição', 'S');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('49', 'Outras Operações de Saída', 'S');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('50', 'Operação com Direito a Crédito - Vinculada Exclusivamente a Receita Tributada no Mercado Interno', 'E');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('51', 'Operação com Direito a Crédito - Vinculada Exclusivamente a Receita Não Tributada no Mercado Interno', 'E');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('52', 'Operação com Direito a Crédito - Vinculada Exclusivamente a Receita de Exportação', 'E');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('53', 'Operação com Direito a Crédito - Vinculada a Receitas Tributadas e Não-Tributadas no Mercado Interno', 'E');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('54', 'Operação com Direito a Crédito - Vinculada a Receitas Tributadas no Mercado Interno e de Exportação', 'E');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('55', 'Operação com Direito a Crédito - Vinculada a Receitas Não-Tributadas no Mercado Interno e de Exportação', 'E');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('56', 'Operação com Direito a Crédito - Vinculada a Receitas Tributadas e Não-Tributadas no Mercado Interno, e de Exportação', 'E');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('60', 'Crédito Presumido - Operação de Aquisição Vinculada Exclusivamente a Receita Tributada no Mercado Interno', 'E');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('61', 'Crédito Presumido - Operação de Aquisição Vinculada Exclusivamente a Receita Não-Tributada no Mercado Interno', 'E');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('62', 'Crédito Presumido - Operação de Aquisição Vinculada Exclusivamente a Receita de Exportação', 'E');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('63', 'Crédito Presumido - Operação de Aquisição Vinculada a Receitas Tributadas e Não-Tributadas no Mercado Interno', 'E');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('64', 'Crédito Presumido - Operação de Aquisição Vinculada a Receitas Tributadas no Mercado Interno e de Exportação', 'E');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('65', 'Crédito Presumido - Operação de Aquisição Vinculada a Receitas Não-Tributadas no Mercado Interno e de Exportação', 'E');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('66', 'Crédito Presumido - Operação de Aquisição Vinculada a Receitas Tributadas e Não-Tributadas no Mercado Interno, e de Exportação', 'E');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('67', 'Crédito Presumido - Outras Operações', 'E');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('70', 'Operação de Aquisição sem Direito a Crédito', 'E');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('71', 'Operação de Aquisição com Isenção', 'E');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('72', 'Operação de Aquisição com Suspensão', 'E');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('73', 'Operação de Aquisição a Alíquota Zero', 'E');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('74', 'Operação de Aquisição sem Incidência da Contribuição', 'E');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('75', 'Operação de Aquisição por Substituição Tributária', 'E');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('98', 'Outras Operações de Entrada', 'E');
INSERT INTO CTS_PIS_COFINS (CODIGO, DESCRICAO, TIPO) VALUES ('99', 'Outras Operações', 'S');

CREATE TABLE CST_IPI (
    CODIGO    VARCHAR(2) NOT NULL,
    DESCRICAO VARCHAR(150),
    TIPO      CHAR(1),
    CONSTRAINT PK_CST_IPI PRIMARY KEY (CODIGO)
);
INSERT INTO CST_IPI (CODIGO, DESCRICAO, TIPO) VALUES ('00', 'Entrada com Recuperação de Crédito', 'E');
INSERT INTO CST_IPI (CODIGO, DESCRICAO, TIPO) VALUES ('01', 'Entrada Tributada com Alíquota Zero', 'E');
INSERT INTO CST_IPI (CODIGO, DESCRICAO, TIPO) VALUES ('02', 'Entrada Isenta', 'E');
INSERT INTO CST_IPI (CODIGO, DESCRICAO, TIPO) VALUES ('03', 'Entrada Não-Tributada', 'E');
INSERT INTO CST_IPI (CODIGO, DESCRICAO, TIPO) VALUES ('04', 'Entrada Imune', 'E');
INSERT INTO CST_IPI (CODIGO, DESCRICAO, TIPO) VALUES ('05', 'Entrada com Suspensão', 'E');
INSERT INTO CST_IPI (CODIGO, DESCRICAO, TIPO) VALUES ('49', 'Outras Entradas', 'E');
INSERT INTO CST_IPI (CODIGO, DESCRICAO, TIPO) VALUES ('50', 'Saída Tributada', 'S');
INSERT INTO CST_IPI (CODIGO, DESCRICAO, TIPO) VALUES ('51', 'Saída Tributada com Alíquota Zero', 'S');
INSERT INTO CST_IPI (CODIGO, DESCRICAO, TIPO) VALUES ('52', 'Saída Isenta', 'S');
INSERT INTO CST_IPI (CODIGO, DESCRICAO, TIPO) VALUES ('53', 'Saída Não-Tributada', 'S');
INSERT INTO CST_IPI (CODIGO, DESCRICAO, TIPO) VALUES ('54', 'Saída Imune', 'S');
INSERT INTO CST_IPI (CODIGO, DESCRICAO, TIPO) VALUES ('55', 'Saída com Suspensão', 'S');
INSERT INTO CST_IPI (CODIGO, DESCRICAO, TIPO) VALUES ('99', 'Outras Saídas', 'S');
