-- The WhatsApp queue that the messaging program reads and delivers. SELO is
-- the keyed seal the messaging program checks; it clears ANEXO_ARQUIVO and
-- fills the two PROCESSADO columns after delivery.
CREATE TABLE MENSAGEM_ZAP (
    CODIGO           INTEGER NOT NULL,
    DATA             DATE,
    HORA             TIME,
    ORIGEM           VARCHAR(20),
    MENSAGEM         VARCHAR(300),
    ANEXO            VARCHAR(300),
    FONE             VARCHAR(20),
    STATUS           VARCHAR(20),
    NOME             VARCHAR(50),
    EMPRESA          VARCHAR(50),
    MENSAGEM_PADRAO  BLOB SUB_TYPE TEXT,
    CAMINHO_ANEXO    VARCHAR(200),
    SELO             VARCHAR(64),
    ANEXO_ARQUIVO    BLOB SUB_TYPE 0,
    DATA_PROCESSADO  DATE,
    HORA_PROCESSADO  TIME,
    CONSTRAINT PK_MENSAGEM_ZAP PRIMARY KEY (CODIGO)
);
CREATE DESCENDING INDEX IDX_MENSAGEM_ZAP_CODIGO_DESC ON MENSAGEM_ZAP (CODIGO);

COMMIT;
