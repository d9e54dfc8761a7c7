-- Finance: account movements of sales and cash. Keys from GEN_CONTAS_MOVIMENTO_ID
-- (the finance modules add their columns and tables here).
-- A closed sale has one row (FKVENDA): its total in ENTRADA, its exchange vouchers in TROCA.
CREATE TABLE CONTAS_MOVIMENTO (
    CODIGO  INTEGER NOT NULL,
    FKVENDA INTEGER,
    LOTE    INTEGER,
    FK_FPG    INTEGER,
    DATA      DATE,
    HISTORICO VARCHAR(200),
    ENTRADA   NUMERIC(15,2) DEFAULT 0,
    SAIDA     NUMERIC(15,2) DEFAULT 0,
    ID_CONTA_CAIXA INTEGER,
    ID_USUARIO     INTEGER,
    HORA           TIME,
    TROCA          NUMERIC(15,2) DEFAULT 0,
    CONSTRAINT PK_CONTAS_MOVIMENTO PRIMARY KEY (CODIGO)
);
CREATE SEQUENCE GEN_CONTAS_MOVIMENTO_ID;

-- Money of the store: chart of accounts, cash accounts and their movements,
-- payment forms, receivables and payables, customer accounts and credit, bank
-- billing. Keys numbered by MAX+1 carry a descending index: Firebird reads MAX
-- only through one.

-- Chart of accounts; DC is 'C' (credit) or 'D' (debit).
CREATE TABLE PLANO (
    CODIGO    INTEGER NOT NULL,
    EMPRESA   INTEGER,
    DESCRICAO VARCHAR(100),
    DC        CHAR(1),
    CONSTRAINT PK_PLANO PRIMARY KEY (CODIGO)
);

-- Cash accounts and cash register lots; SITUACAO 'A' open, 'F' (or null) free. TIPO 'S' is a
-- terminal's sub-cash account; a new one starts free.
CREATE TABLE CONTAS (
    CODIGO           INTEGER NOT NULL,
    DESCRICAO        VARCHAR(100),
    TIPO             CHAR(1),
    ATIVO            CHAR(1) DEFAULT 'S',
    SITUACAO         CHAR(1) DEFAULT 'F',
    LOTE             INTEGER,
    ID_USUARIO       INTEGER,
    DATA_ABERTURA    TIMESTAMP,
    VALOR_FECHAMENTO NUMERIC(15,2),
    NOME_COMPUTER    VARCHAR(35),
    CONSTRAINT PK_CONTAS PRIMARY KEY (CODIGO)
);

-- Payment forms. TIPO is the kind letter; GERACR where the money goes.
CREATE TABLE FORMA_PAGAMENTO (
    CODIGO                INTEGER NOT NULL,
    DESCRICAO             VARCHAR(60),
    TIPO                  CHAR(1),
    ATIVO                 CHAR(1) DEFAULT 'S',
    USAVD                 CHAR(1) DEFAULT 'S',
    GERACR                CHAR(1),
    DIAS                  INTEGER DEFAULT 0,
    PARCELAS              INTEGER DEFAULT 1,
    INTERVALO             INTEGER DEFAULT 0,
    TAXA                  NUMERIC(15,4),
    FKCONTADESTINO        INTEGER,
    FK_PESSOA             INTEGER,
    USA_TEF               CHAR(1),
    USA_SUPERTEF          CHAR(1),
    TIPO_FINANCIAMENTOTEF VARCHAR(2),
    EXIGE_CAPTURA_CART    CHAR(1),
    USA_CREDITO_CLIENTE   CHAR(1),
    ATALHO                CHAR(1),
    MINIMO                NUMERIC(15,2),
    SUGERE_CEDULAS        CHAR(1),
    GERACH                CHAR(1),
    ECARTAO               CHAR(1),
    USACR                 CHAR(1),
    ENTRADA               CHAR(1),
    COD_BEMA              VARCHAR(5),
    COD_DARU              VARCHAR(5),
    COD_ELGI              VARCHAR(5),
    COD_EPSO              VARCHAR(5),
    GERACC                CHAR(1),
    GERACX                CHAR(1),
    FK_BANDEIRA           INTEGER,
    CONSTRAINT PK_FORMA_PAGAMENTO PRIMARY KEY (CODIGO)
);

-- Cash movements. TRANSFERENCIA 1 marks a transfer between accounts; its
-- mirror on the other account (FK_CONTA1) is written by the program.
CREATE TABLE CAIXA (
    CODIGO        INTEGER NOT NULL,
    EMISSAO       DATE,
    DOC           VARCHAR(30),
    FKPLANO       INTEGER,
    FKCONTA       INTEGER,
    HISTORICO     VARCHAR(200),
    ENTRADA       NUMERIC(15,2) DEFAULT 0,
    SAIDA         NUMERIC(15,2) DEFAULT 0,
    SALDO         NUMERIC(15,2) DEFAULT 0,
    TRANSFERENCIA SMALLINT DEFAULT 0,
    FKVENDA       INTEGER,
    FKRECEBER     INTEGER,
    FK_PAI        INTEGER,
    BLOQUEADO     CHAR(1),
    FK_CONTA1     INTEGER,
    RESUMO_CAIXA  INTEGER,
    DT_CADASTRO   DATE,
    EMPRESA       INTEGER,
    ID_USUARIO    INTEGER,
    FPG           INTEGER,
    TIPO_MOVIMENTO VARCHAR(2),
    HORA_EMISSAO  TIME,
    ID_SUBCAIXA   INTEGER,
    CONSTRAINT PK_CAIXA PRIMARY KEY (CODIGO)
);
CREATE DESCENDING INDEX IDX_CAIXA_CODIGO_DESC ON CAIXA (CODIGO);
CREATE INDEX IDX_CAIXA_FKVENDA ON CAIXA (FKVENDA);
CREATE INDEX IDX_CAIXA_FKRECEBER ON CAIXA (FKRECEBER);

-- Receivables. TIPO 'B' is a boleto; REGISTRO_STATUS 'R' registered, 'P'
-- pending, 'B' written off at the bank; REMESSA 'S' sent in a remittance file.
CREATE TABLE CRECEBER (
    CODIGO              INTEGER NOT NULL,
    FKEMPRESA           INTEGER,
    DATA                DATE,
    DOC                 VARCHAR(30),
    HISTORICO           VARCHAR(200),
    FKCLIENTE           INTEGER,
    FK_VENDEDOR         INTEGER,
    FK_VENDA            INTEGER,
    FK_NFE              INTEGER,
    FK_OS               INTEGER,
    FKCONTA             INTEGER,
    DTVENCIMENTO        DATE,
    VALOR               NUMERIC(15,2) DEFAULT 0,
    DESCONTO            NUMERIC(15,2) DEFAULT 0,
    JUROS               NUMERIC(15,2) DEFAULT 0,
    VRECEBIDO           NUMERIC(15,2) DEFAULT 0,
    VL_RESTANTE         NUMERIC(15,2) DEFAULT 0,
    SITUACAO            CHAR(1) DEFAULT 'A',
    FLAG                CHAR(1) DEFAULT 'N',
    TIPO                CHAR(1),
    NBOLETO             INTEGER,
    REGISTRO_STATUS     CHAR(1),
    REGISTRO_ID_EXTERNO VARCHAR(100),
    REGISTRO_DATA       TIMESTAMP,
    REGISTRO_HISTORICO  VARCHAR(1000),
    REMESSA             CHAR(1) DEFAULT 'N',
    REMESSA_REENVIAR    CHAR(1) DEFAULT 'S',
    REMESSA_DATA        TIMESTAMP,
    REMESSA_ARQUIVO     VARCHAR(300),
    ID_CBR_REMESSA_UUID VARCHAR(40),
    CONSTRAINT PK_CRECEBER PRIMARY KEY (CODIGO)
);
CREATE INDEX IDX_CRECEBER_FK_VENDA ON CRECEBER (FK_VENDA);
CREATE INDEX IDX_CRECEBER_FKCLIENTE ON CRECEBER (FKCLIENTE);

CREATE TABLE CRRECEBIMENTO (
    CODIGO    INTEGER NOT NULL,
    FKRECEBER INTEGER,
    FK_FPG    INTEGER,
    DATA      DATE,
    VALOR     NUMERIC(15,2) DEFAULT 0,
    VALOR_RECEBIDO NUMERIC(15,2) DEFAULT 0,
    FKUSUARIO      INTEGER,
    ID_SUBCAIXA    INTEGER,
    CONSTRAINT PK_CRRECEBIMENTO PRIMARY KEY (CODIGO)
);

-- Payables.
CREATE TABLE CPAGAR (
    CODIGO       INTEGER NOT NULL,
    FKEMPRESA    INTEGER,
    DATA         DATE,
    DOC          VARCHAR(30),
    HISTORICO    VARCHAR(200),
    FKFORNECEDOR INTEGER,
    DTVENCIMENTO DATE,
    VALOR        NUMERIC(15,2) DEFAULT 0,
    VPAGO        NUMERIC(15,2) DEFAULT 0,
    VL_RESTANTE  NUMERIC(15,2) DEFAULT 0,
    SITUACAO     CHAR(1) DEFAULT 'A',
    CONSTRAINT PK_CPAGAR PRIMARY KEY (CODIGO)
);

CREATE TABLE CPPAGAMENTO (
    CODIGO  INTEGER NOT NULL,
    FKPAGAR INTEGER,
    FK_FPG  INTEGER,
    DATA    DATE,
    VALOR   NUMERIC(15,2) DEFAULT 0,
    CONSTRAINT PK_CPPAGAMENTO PRIMARY KEY (CODIGO)
);

-- The customer's account (tab): what a customer owes and paid at the store.
CREATE TABLE PESSOA_CONTA (
    CODIGO    INTEGER NOT NULL,
    FKPESSOA  INTEGER,
    FKVENDA   INTEGER,
    FK_FPG    INTEGER,
    DATA      DATE,
    DOCUMENTO VARCHAR(30),
    HISTORICO VARCHAR(200),
    DEBITO    NUMERIC(15,2) DEFAULT 0,
    CREDITO   NUMERIC(15,2) DEFAULT 0,
    CONSTRAINT PK_PESSOA_CONTA PRIMARY KEY (CODIGO)
);
CREATE DESCENDING INDEX IDX_PESSOA_CONTA_CODIGO_DESC ON PESSOA_CONTA (CODIGO);

-- Customer credit: 'G' generated by a return, 'U' used by a sale.
CREATE TABLE CLIENTE_CREDITO (
    CODIGO     INTEGER NOT NULL,
    FK_CLIENTE INTEGER,
    FK_VENDA   INTEGER,
    TIPO       CHAR(1),
    DATA       DATE,
    HISTORICO  VARCHAR(200),
    VALOR      NUMERIC(15,2) DEFAULT 0,
    CONSTRAINT PK_CLIENTE_CREDITO PRIMARY KEY (CODIGO)
);

-- Cash summary lines of a lot and user, written by the cash register closing.
CREATE TABLE RESUMO_CAIXA (
    CODIGO    INTEGER NOT NULL,
    LOTE      INTEGER NOT NULL,
    USUARIO   INTEGER NOT NULL,
    FLAG      VARCHAR(5),
    HISTORICO VARCHAR(100),
    VALOR     NUMERIC(15,2),
    FPG       INTEGER,
    CAIXA     INTEGER,
    DATA_HORA TIMESTAMP,
    TIPO      CHAR(1),
    ENTRADA   NUMERIC(15,2) DEFAULT 0,
    SAIDA     NUMERIC(15,2) DEFAULT 0,
    FKEMPRESA INTEGER,
    CONSTRAINT PK_RESUMO_CAIXA PRIMARY KEY (CODIGO)
);
-- The summary of a shift is rewritten at every showing.
CREATE INDEX IDX_RESUMO_CAIXA_LOTE ON RESUMO_CAIXA (LOTE, USUARIO);

-- Bank billing settings (DIRENVIA: the remittance folder) and the remittance
-- files sent.
CREATE TABLE CBR_CONFIG (
    CODIGO           INTEGER NOT NULL,
    FKEMPRESA        INTEGER,
    ESPECIEDOC       VARCHAR(10),
    COBACEITE        VARCHAR(5),
    CARTEIRA         VARCHAR(10),
    LOCALPAGTO       VARCHAR(200),
    LAYOUT_IMPRESSAO SMALLINT,
    NUMERO_BOLETO    INTEGER,
    DIRENVIA         VARCHAR(300),
    DIRRECEBE        VARCHAR(300),
    CONSTRAINT PK_CBR_CONFIG PRIMARY KEY (CODIGO)
);

CREATE TABLE CBR_REMESSA (
    ID_CBR_REMESSA_UUID VARCHAR(40) NOT NULL,
    ARQUIVO             VARCHAR(300),
    DATA                TIMESTAMP,
    CANCELADA           CHAR(1) DEFAULT 'N',
    CONSTRAINT PK_CBR_REMESSA PRIMARY KEY (ID_CBR_REMESSA_UUID)
);

-- Canned answers of the help assistant.
CREATE TABLE GESTOR_GPT (
    CODIGO     INTEGER NOT NULL,
    REFERENCIA VARCHAR(100),
    RESPOSTA   BLOB SUB_TYPE TEXT,
    CONSTRAINT PK_GESTOR_GPT PRIMARY KEY (CODIGO)
);

COMMIT;
