-- Índice do login: a tela de acesso busca o usuário pelo LOGIN
CREATE INDEX IX_USUARIOS_LOGIN ON USUARIOS (LOGIN);
COMMIT;
-- Índices das telas: permissões pelo GRUPO, grupo gravado pela TELA
CREATE INDEX IX_TELAS_GRUPO ON TELAS (GRUPO);
CREATE INDEX IX_TELAS_TELA ON TELAS (TELA);
COMMIT;
-- Índice da cidade por UF e nome, para achar o código IBGE
CREATE INDEX IX_CIDADE_UF_DESCRICAO ON CIDADE (UF, DESCRICAO);
COMMIT;
--#migracao 20261215_01_sync_terminal|Tabela dos programas abertos em cada computador
-- Uma linha por programa em execução (computador, programa, sessão do sistema);
-- gravada pelo vigia da conexão depois de cada sondagem boa.
CREATE TABLE SYNC_TERMINAL (
    COMPUTADOR       VARCHAR(35) NOT NULL,
    PROGRAMA         VARCHAR(60) NOT NULL,
    SESSAO           INTEGER NOT NULL,
    PID              INTEGER,
    VERSAO           VARCHAR(40),
    IP               VARCHAR(45),
    FK_EMPRESA       INTEGER,
    FK_USUARIO       INTEGER,
    USUARIO          VARCHAR(60),
    INICIO           TIMESTAMP,
    ULTIMO_CONTATO   TIMESTAMP,
    ENCERRADO_EM     TIMESTAMP,
    LATENCIA_MS      INTEGER,
    RELOGIO_DIF_S    INTEGER,
    NO_ID            VARCHAR(38),
    CERT_VENCIMENTO  TIMESTAMP,
    CERT_ORIGEM      VARCHAR(10),
    CERT_LIDO_EM     TIMESTAMP,
    NFCE_EMPRESA     INTEGER,
    NFCE_SERIE       VARCHAR(10),
    NFCE_NUMERO      INTEGER,
    NFCE_EM          TIMESTAMP,
    CONEXAO_VIGENTE  VARCHAR(40),
    CONEXAO_PENDENTE VARCHAR(40),
    CONSTRAINT PK_SYNC_TERMINAL PRIMARY KEY (COMPUTADOR, PROGRAMA, SESSAO)
);
COMMIT;
--#migracao 20261215_02_sync_no|Instalações do sistema inscritas no servidor
-- Uma linha por instalação (pasta do programa numa máquina); a identidade
-- continua a mesma quando o computador muda de nome.
CREATE TABLE SYNC_NO (
    NO_ID         VARCHAR(38) NOT NULL,
    COMPUTADOR    VARCHAR(35),
    IMPRESSAO     VARCHAR(100),
    ORIGEM        VARCHAR(38),
    INSCRITO_EM   TIMESTAMP,
    VISTO_EM      TIMESTAMP,
    NOME_ANTERIOR VARCHAR(35),
    RENOMEADO_EM  TIMESTAMP,
    CONSTRAINT PK_SYNC_NO PRIMARY KEY (NO_ID)
);
COMMIT;
--#migracao 20261215_03_sync_queda|Quedas de conexão vistas pelos programas
-- Uma linha por queda; INICIO e FIM vêm do relógio do terminal,
-- REGISTRADO_EM do servidor.
CREATE SEQUENCE GEN_SYNC_QUEDA;
CREATE TABLE SYNC_QUEDA (
    CODIGO        INTEGER NOT NULL,
    COMPUTADOR    VARCHAR(35),
    PROGRAMA      VARCHAR(60),
    SESSAO        INTEGER,
    VERSAO        VARCHAR(40),
    INICIO        TIMESTAMP,
    FIM           TIMESTAMP,
    DURACAO_MS    BIGINT,
    MOTIVO        VARCHAR(20),
    DETALHE       VARCHAR(250),
    REGISTRADO_EM TIMESTAMP,
    CONSTRAINT PK_SYNC_QUEDA PRIMARY KEY (CODIGO)
);
-- O painel lista as quedas de um computador pela data
CREATE INDEX IX_SYNC_QUEDA_COMPUTADOR ON SYNC_QUEDA (COMPUTADOR, INICIO);
COMMIT;
--#migracao 20261215_04_sync_serie_dono|Dono das séries fiscais que numeram sem o servidor
-- SERIE é gravada sem zeros à esquerda; NO_ID é a instalação dona da série.
CREATE TABLE SYNC_SERIE_DONO (
    FKEMPRESA INTEGER NOT NULL,
    MODELO    VARCHAR(10) NOT NULL,
    SERIE     VARCHAR(10) NOT NULL,
    NO_ID     VARCHAR(38),
    DESDE     TIMESTAMP,
    CONSTRAINT PK_SYNC_SERIE_DONO PRIMARY KEY (FKEMPRESA, MODELO, SERIE)
);
-- O programa reconhece a recusa pelo começo da mensagem
CREATE EXCEPTION EX_SERIE_DE_OUTRO_COMPUTADOR 'SERIE_DE_OUTRO_COMPUTADOR: a serie e de outro computador';
COMMIT;
--#migracao 20261215_05_conexao_loja|Arquivo de conexão publicado para os computadores da loja
-- Linha única (ID 1): SITUACAO 'P' preparada, 'V' em vigor; ARQUIVO é o
-- Conexao.dat completo, já cifrado.
CREATE TABLE CONEXAO_LOJA (
    ID          INTEGER NOT NULL,
    IMPRESSAO   VARCHAR(40),
    SITUACAO    CHAR(1),
    ARQUIVO     BLOB SUB_TYPE 0,
    GRAVADO_EM  TIMESTAMP,
    GRAVADO_POR VARCHAR(100),
    TROCADO_EM  TIMESTAMP,
    CONSTRAINT PK_CONEXAO_LOJA PRIMARY KEY (ID),
    CONSTRAINT CK_CONEXAO_LOJA_ID CHECK (ID = 1)
);
COMMIT;
--#migracao R:trg_contador_fiscal_serie_dono|Recusa numerar série fiscal que tem outro dono
-- Só a instalação dona da série (SYNC_NO_ID da sessão) mexe no contador dela.
-- A série é comparada sem zeros à esquerda, como o dono é gravado.
SET TERM ^ ;
CREATE OR ALTER TRIGGER CONTADOR_FISCAL_SERIE_DONO FOR CONTADOR_FISCAL
ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
    DECLARE VARIABLE SERIE_SEM_ZEROS VARCHAR(10);
    DECLARE VARIABLE DONO VARCHAR(38);
    DECLARE VARIABLE SESSAO VARCHAR(255);
BEGIN
    SERIE_SEM_ZEROS = TRIM(NEW.SERIE);
    WHILE (CHAR_LENGTH(SERIE_SEM_ZEROS) > 1 AND LEFT(SERIE_SEM_ZEROS, 1) = '0') DO
        SERIE_SEM_ZEROS = SUBSTRING(SERIE_SEM_ZEROS FROM 2);
    IF (SERIE_SEM_ZEROS = '') THEN
        SERIE_SEM_ZEROS = '0';

    DONO = NULL;
    SELECT TRIM(NO_ID) FROM SYNC_SERIE_DONO
     WHERE FKEMPRESA = NEW.FKEMPRESA AND MODELO = NEW.MODELO AND SERIE = :SERIE_SEM_ZEROS
      INTO :DONO;
    IF (COALESCE(DONO, '') = '') THEN
        EXIT;

    SESSAO = TRIM(RDB$GET_CONTEXT('USER_SESSION', 'SYNC_NO_ID'));
    IF (UPPER(DONO) IS DISTINCT FROM UPPER(NULLIF(SESSAO, ''))) THEN
        EXCEPTION EX_SERIE_DE_OUTRO_COMPUTADOR
            'SERIE_DE_OUTRO_COMPUTADOR: empresa ' || NEW.FKEMPRESA || ' modelo ' || NEW.MODELO ||
            ' serie ' || SERIE_SEM_ZEROS || ' pertence a ' || DONO;
END^
SET TERM ; ^
COMMIT;
--#migracao 20261216_01_vendas_detalhe_origem_preco|Origem do preço de cada item da venda
-- R regras do próprio produto (lista, promoção, atacado), T tabela do cliente,
-- E embalagem, B etiqueta da balança, G preço da grade, V digitado, U Ctrl+U.
-- Nulo (itens gravados por outros programas): origem desconhecida, nunca repreçado.
ALTER TABLE VENDAS_DETALHE ADD ORIGEM_PRECO CHAR(1);
COMMIT;
