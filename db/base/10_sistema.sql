-- Installation-wide tables: the migration record, the installation settings
-- and the technical-responsible record that fiscal documents name.

-- One row per migration of the book; written only by the tool that applies them,
-- read by the program to count pending migrations.
CREATE TABLE SCHEMA_MIGRACAO (
    ID          VARCHAR(60) NOT NULL,
    ORDEM       INTEGER,
    DESCRICAO   VARCHAR(200),
    TIPO        CHAR(1),
    CHECKSUM    VARCHAR(32),
    SITUACAO    CHAR(1),
    APLICADA_EM TIMESTAMP,
    DURACAO_MS  INTEGER,
    TENTATIVAS  INTEGER,
    ERRO        VARCHAR(1000),
    VERSAO_EXE  VARCHAR(30),
    CONSTRAINT PK_SCHEMA_MIGRACAO PRIMARY KEY (ID)
);

-- Serialises migration runs between terminals; the program never touches it.
CREATE TABLE SCHEMA_MIGRACAO_LOCK (
    ID    INTEGER NOT NULL,
    DONO  VARCHAR(120),
    DESDE TIMESTAMP,
    CONSTRAINT PK_SCHEMA_MIGRACAO_LOCK PRIMARY KEY (ID)
);

-- The lock row exists from the start, free (no owner).
INSERT INTO SCHEMA_MIGRACAO_LOCK (ID, DONO, DESDE) VALUES (1, NULL, NULL);

-- Installation settings: a single row. VERSAO is the key the configuration
-- centre locates the row by (a new row gets 500). The brand columns are the
-- reseller identity; image columns hold file paths.
CREATE TABLE CONFIG (
    VERSAO                  INTEGER NOT NULL,
    TITULO_SISTEMA          VARCHAR(60),
    SUB_TITULO_SISTEMA      VARCHAR(100),
    EMPRESA                 VARCHAR(50),
    CNPJ                    VARCHAR(20),
    CONTATO                 VARCHAR(60),
    EMAIL_SUPORTE           VARCHAR(100),
    FONE1                   VARCHAR(20),
    FONE2                   VARCHAR(20),
    SITE                    VARCHAR(100),
    LINK_TREINAMENTO        VARCHAR(200),
    TELA_ABERTURA           VARCHAR(200),
    TELA_FUNDO_LOGIN        VARCHAR(200),
    TELA_FUNDO              VARCHAR(200),
    TELA_FUNDO_PREVENDA     VARCHAR(200),
    CAMINHO_LOGO_FPG        VARCHAR(200),
    BLOQUEAR_PERSONALIZACAO CHAR(1),
    FTP_SERVIDOR            VARCHAR(200),
    CONSTRAINT PK_CONFIG PRIMARY KEY (VERSAO)
);

-- Technical responsible (software house) named in every NF-e and NFC-e;
-- the row in use has CODIGO 1.
CREATE TABLE RESPONSAVEL_TECNICO (
    CODIGO   INTEGER NOT NULL,
    CNPJ     VARCHAR(20),
    NOME     VARCHAR(60),
    EMAIL    VARCHAR(100),
    TELEFONE VARCHAR(20),
    IDCSRT   VARCHAR(10),
    CSRT     VARCHAR(100),
    CONSTRAINT PK_RESPONSAVEL_TECNICO PRIMARY KEY (CODIGO)
);

-- The company's accountants; the first CNPJ may download the NF-e XML (autXML of Bahia).
CREATE TABLE CONTADOR (
    CODIGO    INTEGER NOT NULL,
    FKEMPRESA INTEGER,
    NOME      VARCHAR(60),
    CNPJ      VARCHAR(20),
    EMAIL     VARCHAR(100),
    CONSTRAINT PK_CONTADOR PRIMARY KEY (CODIGO)
);
CREATE SEQUENCE GEN_CONTADOR;

COMMIT;
