-- Users, the screens that carry permissions, and each user's rights on them.

-- SENHA holds the scrambled password (2 + 2n hex digits); ECAIXA 'C' marks a
-- password already scrambled. SENHA_CASO 'S' makes the password case-sensitive.
CREATE TABLE USUARIOS (
    CODIGO      INTEGER NOT NULL,
    LOGIN       VARCHAR(50),
    SENHA       VARCHAR(100),
    ECAIXA      CHAR(1),
    SENHA_CASO  CHAR(1),
    SUPERVISOR  CHAR(1),
    ATIVO       CHAR(1),
    FK_VENDEDOR INTEGER,
    CONSTRAINT PK_USUARIOS PRIMARY KEY (CODIGO)
);

-- One row per menu item: TELA is the menu item name, GRUPO the form it opens
-- (recorded by the program), NOME and PAI what the permission screens show.
CREATE TABLE TELAS (
    CODIGO INTEGER NOT NULL,
    TELA   VARCHAR(60),
    GRUPO  VARCHAR(60),
    NOME   VARCHAR(100),
    PAI    VARCHAR(100),
    CONSTRAINT PK_TELAS PRIMARY KEY (CODIGO)
);

-- Rights of a user on a screen (the table name is spelled this way).
CREATE TABLE PEMISSOES (
    FKUSUARIO  INTEGER NOT NULL,
    FKTELA     INTEGER NOT NULL,
    VISUALIZAR CHAR(1),
    EDITAR     CHAR(1),
    INCLUIR    CHAR(1),
    EXCLUIR    CHAR(1),
    VISIVEL    CHAR(1),
    CONSTRAINT PK_PEMISSOES PRIMARY KEY (FKUSUARIO, FKTELA)
);

COMMIT;
