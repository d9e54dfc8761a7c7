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

COMMIT;
