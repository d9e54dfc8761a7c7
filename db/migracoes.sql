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
--#migracao 20261216_01_produto_serial|Séries de produto: exceções, número único por produto e gerador
-- Uma série entra na venda uma unidade por item e só enquanto está disponível.
CREATE EXCEPTION EX_SERIE_INDISPONIVEL 'SERIE_INDISPONIVEL: a serie escolhida nao esta disponivel para este produto';
CREATE EXCEPTION EX_SERIE_OBRIGATORIA 'SERIE_OBRIGATORIA: produto com numero de serie entra na venda uma unidade por item, com a serie informada';
CREATE UNIQUE INDEX UQ_PRODUTO_SERIAL_NUMERO ON PRODUTO_SERIAL (ID_PRODUTO, NUMERO_SERIE);
CREATE SEQUENCE GEN_PRODUTO_SERIAL;
COMMIT;
--#migracao R:trg_vendas_detalhe_serial|Itens de venda vendem, liberam e retomam a série
-- Todo caminho que grava itens de venda leva a série junto: inserir vende,
-- apagar ou cancelar libera (só enquanto é este item que a tem), descancelar
-- retoma. Uma série nunca é liberada só pelo código: a devolvida e vendida de
-- novo fica com a venda nova.
SET TERM ^ ;
CREATE OR ALTER TRIGGER VENDAS_DETALHE_INSERE_SERIAL FOR VENDAS_DETALHE
ACTIVE AFTER INSERT POSITION 0
AS
    DECLARE VARIABLE CONTROLA CHAR(1);
BEGIN
    IF (COALESCE(NEW.ID_SERIAL, 0) > 0) THEN
    BEGIN
        IF (COALESCE(NEW.QTD, 0) > 1) THEN
            EXCEPTION EX_SERIE_OBRIGATORIA;
        UPDATE PRODUTO_SERIAL
           SET SITUACAO = 'V', FK_VENDA_ITEM = NEW.CODIGO,
               DOC_SAIDA = 'VENDA ' || COALESCE(NEW.FKVENDA, 0), DATA_BAIXA = CURRENT_DATE
         WHERE CODIGO = NEW.ID_SERIAL AND ID_PRODUTO = NEW.ID_PRODUTO
           AND COALESCE(SITUACAO, 'D') = 'D';
        IF (ROW_COUNT = 0) THEN
            EXCEPTION EX_SERIE_INDISPONIVEL;
    END
    ELSE
    BEGIN
        CONTROLA = NULL;
        SELECT SERIAL FROM PRODUTO WHERE CODIGO = NEW.ID_PRODUTO INTO :CONTROLA;
        IF (TRIM(COALESCE(CONTROLA, 'N')) = 'S') THEN
            EXCEPTION EX_SERIE_OBRIGATORIA;
    END
END^

CREATE OR ALTER TRIGGER VENDAS_DETALHE_PAGA_SERIAL FOR VENDAS_DETALHE
ACTIVE BEFORE DELETE POSITION 0
AS
BEGIN
    IF (COALESCE(OLD.ID_SERIAL, 0) > 0) THEN
    BEGIN
        UPDATE PRODUTO_SERIAL
           SET SITUACAO = 'D', FK_VENDA_ITEM = NULL, DOC_SAIDA = NULL, DATA_BAIXA = NULL
         WHERE CODIGO = OLD.ID_SERIAL AND FK_VENDA_ITEM = OLD.CODIGO AND SITUACAO = 'V';
        -- A serial back under warranty keeps no link to an item that is gone.
        UPDATE PRODUTO_SERIAL SET FK_VENDA_ITEM = NULL
         WHERE CODIGO = OLD.ID_SERIAL AND FK_VENDA_ITEM = OLD.CODIGO;
    END
END^

CREATE OR ALTER TRIGGER VENDAS_DETALHE_SERIAL_SITUACAO FOR VENDAS_DETALHE
ACTIVE AFTER UPDATE POSITION 20
AS
BEGIN
    IF (COALESCE(NEW.ID_SERIAL, 0) > 0) THEN
    BEGIN
        IF (COALESCE(NEW.SITUACAO, '') <> 'C' AND COALESCE(NEW.QTD, 0) > 1) THEN
            EXCEPTION EX_SERIE_OBRIGATORIA;
        IF (COALESCE(NEW.SITUACAO, '') = 'C' AND COALESCE(OLD.SITUACAO, '') <> 'C') THEN
            UPDATE PRODUTO_SERIAL
               SET SITUACAO = 'D', FK_VENDA_ITEM = NULL, DOC_SAIDA = NULL, DATA_BAIXA = NULL
             WHERE CODIGO = NEW.ID_SERIAL AND FK_VENDA_ITEM = NEW.CODIGO AND SITUACAO = 'V';
        ELSE IF (COALESCE(OLD.SITUACAO, '') = 'C' AND COALESCE(NEW.SITUACAO, '') <> 'C') THEN
        BEGIN
            UPDATE PRODUTO_SERIAL
               SET SITUACAO = 'V', FK_VENDA_ITEM = NEW.CODIGO,
                   DOC_SAIDA = 'VENDA ' || COALESCE(NEW.FKVENDA, 0), DATA_BAIXA = CURRENT_DATE
             WHERE CODIGO = NEW.ID_SERIAL AND COALESCE(SITUACAO, 'D') = 'D';
            IF (ROW_COUNT = 0) THEN
                EXCEPTION EX_SERIE_INDISPONIVEL;
        END
    END
END^
SET TERM ; ^
COMMIT;
--#migracao R:trg_vendas_master_situacao_itens|A situação da venda vale para os itens dela
-- Cancelar a venda cancela todos os itens (e libera as séries); sair do
-- cancelamento leva todos à nova situação. Fora disso, o item cancelado
-- sozinho continua cancelado.
SET TERM ^ ;
CREATE OR ALTER TRIGGER VENDAS_MASTER_SITUACAO_ITENS FOR VENDAS_MASTER
ACTIVE AFTER UPDATE POSITION 10
AS
BEGIN
    IF (NEW.SITUACAO IS DISTINCT FROM OLD.SITUACAO) THEN
    BEGIN
        IF (COALESCE(NEW.SITUACAO, '') = 'C' OR COALESCE(OLD.SITUACAO, '') = 'C') THEN
            UPDATE VENDAS_DETALHE SET SITUACAO = NEW.SITUACAO
             WHERE FKVENDA = NEW.CODIGO AND SITUACAO IS DISTINCT FROM NEW.SITUACAO;
        ELSE
            UPDATE VENDAS_DETALHE SET SITUACAO = NEW.SITUACAO
             WHERE FKVENDA = NEW.CODIGO AND COALESCE(SITUACAO, '') <> 'C'
               AND SITUACAO IS DISTINCT FROM NEW.SITUACAO;
    END
END^
SET TERM ; ^
COMMIT;
--#migracao 20261002_02|Registro do que cada NF-e baixou do estoque, por produto e grade
-- Apagar a nota leva o registro junto: uma nota que reusa o código não herda nada.
CREATE TABLE NFE_ESTOQUE_BAIXADO (
    FKNFE      INTEGER NOT NULL,
    ID_PRODUTO INTEGER NOT NULL,
    FK_GRADE   INTEGER DEFAULT 0 NOT NULL,
    QTD        NUMERIC(15,4) DEFAULT 0 NOT NULL,
    CONSTRAINT PK_NFE_ESTOQUE_BAIXADO PRIMARY KEY (FKNFE, ID_PRODUTO, FK_GRADE),
    CONSTRAINT FK_NFE_ESTOQUE_BAIXADO_NOTA FOREIGN KEY (FKNFE) REFERENCES NFE_MASTER (CODIGO) ON DELETE CASCADE
);
COMMIT;
--#migracao 20261014_10|Registro do que cada NF-e baixou dos lotes
-- O lote não é chave estrangeira: o item pode apontar um lote que já não existe.
CREATE TABLE NFE_LOTE_BAIXADO (
    FKNFE      INTEGER NOT NULL,
    FK_LOTE    INTEGER NOT NULL,
    ID_PRODUTO INTEGER NOT NULL,
    QTD        NUMERIC(15,4) DEFAULT 0 NOT NULL,
    CONSTRAINT PK_NFE_LOTE_BAIXADO PRIMARY KEY (FKNFE, FK_LOTE),
    CONSTRAINT FK_NFE_LOTE_BAIXADO_NOTA FOREIGN KEY (FKNFE) REFERENCES NFE_MASTER (CODIGO) ON DELETE CASCADE
);
--#migracao 20261216_01_vendas_detalhe_origem_preco|Origem do preço de cada item da venda
-- R regras do próprio produto (lista, promoção, atacado), T tabela do cliente,
-- E embalagem, B etiqueta da balança, G preço da grade, V digitado, U Ctrl+U.
-- Nulo (itens gravados por outros programas): origem desconhecida, nunca repreçado.
ALTER TABLE VENDAS_DETALHE ADD ORIGEM_PRECO CHAR(1);
COMMIT;
--#migracao 20261216_02_vendas_detalhe_marca|Marca de cada soma gravada num item da venda
-- Uma soma na quantidade de um item grava a sua marca na mesma unidade: depois de um
-- commit sem resposta, só a marca diz se a soma entrou (outro terminal pode ter somado
-- no mesmo item). A limpeza apaga as marcas antigas.
CREATE TABLE VENDAS_DETALHE_MARCA (
    MARCA            VARCHAR(38) NOT NULL,
    FK_VENDA_DETALHE INTEGER,
    CRIADO           TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    CONSTRAINT PK_VENDAS_DETALHE_MARCA PRIMARY KEY (MARCA)
);
COMMIT;
--#migracao 20261216_10_auditoria_kalvo|Trilha de auditoria do caixa: operações e itens
-- Uma linha por operação auditada (cancelamento, exclusão de item, sangria, troca,
-- estorno financeiro) e uma por item envolvido. Códigos de 0 são gravados nulos.
-- COD_BARRA do item tem o tamanho do item da venda: o gatilho copia sem cortar.
CREATE TABLE AUDITORIA_KALVO (
    CODIGO        INTEGER NOT NULL,
    FKEMPRESA     INTEGER,
    FK_VENDA      INTEGER,
    EVENTO        VARCHAR(20) NOT NULL,
    DATAHORA      TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
    ID_OPERADOR   INTEGER,
    ID_SUPERVISOR INTEGER,
    TERMINAL      VARCHAR(60),
    MOTIVO        VARCHAR(255),
    QTD_ITENS     INTEGER,
    VLR_SUBTOTAL  NUMERIC(15,2),
    VLR_DESCONTO  NUMERIC(15,2),
    VLR_TOTAL     NUMERIC(15,2),
    VLR_CAIXA     NUMERIC(15,2),
    VLR_GAVETA    NUMERIC(15,2),
    FK_LOTE       INTEGER,
    FORMA_PAGTO   VARCHAR(120),
    ORIGEM        VARCHAR(10),
    OBS           VARCHAR(255),
    CONSTRAINT PK_AUDITORIA_KALVO PRIMARY KEY (CODIGO)
);
CREATE INDEX IX_AUDITORIA_KALVO_VENDA ON AUDITORIA_KALVO (FK_VENDA);
CREATE INDEX IX_AUDITORIA_KALVO_DATAHORA ON AUDITORIA_KALVO (DATAHORA);
CREATE INDEX IX_AUDITORIA_KALVO_EVENTO ON AUDITORIA_KALVO (EVENTO);
CREATE INDEX IX_AUDITORIA_KALVO_OPERADOR ON AUDITORIA_KALVO (ID_OPERADOR);
CREATE TABLE AUDITORIA_KALVO_ITEM (
    CODIGO        INTEGER NOT NULL,
    FK_AUDITORIA  INTEGER,
    FK_VENDA      INTEGER,
    DATAHORA      TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
    EVENTO        VARCHAR(20),
    ORIGEM        VARCHAR(10),
    ID_OPERADOR   INTEGER,
    ID_SUPERVISOR INTEGER,
    ID_PRODUTO    INTEGER,
    COD_BARRA     VARCHAR(60),
    DESCRICAO     VARCHAR(150),
    UNIDADE       VARCHAR(10),
    QTD           NUMERIC(15,3),
    PRECO         NUMERIC(15,4),
    VDESCONTO     NUMERIC(15,2),
    TOTAL         NUMERIC(15,2),
    MOTIVO        VARCHAR(255),
    CONSTRAINT PK_AUDITORIA_KALVO_ITEM PRIMARY KEY (CODIGO)
);
CREATE INDEX IX_AUDITORIA_KALVO_ITEM_HDR ON AUDITORIA_KALVO_ITEM (FK_AUDITORIA);
CREATE INDEX IX_AUDITORIA_KALVO_ITEM_VENDA ON AUDITORIA_KALVO_ITEM (FK_VENDA);
CREATE SEQUENCE GEN_AUDITORIA_KALVO;
CREATE SEQUENCE GEN_AUDITORIA_KALVO_ITEM;
COMMIT;
--#migracao R:trg_vendas_det_aud_del|Toda exclusão de item da venda deixa uma linha na auditoria
-- Os valores da sessão (AUD_*) vêm do programa logo antes da exclusão; sem eles a
-- linha fica NAO_AUDITADO. Na subida da cópia (SYNC_SUBIDA) o item já traz a sua.
SET TERM ^ ;
CREATE OR ALTER TRIGGER TRG_VENDAS_DET_AUD_DEL FOR VENDAS_DETALHE
ACTIVE BEFORE DELETE POSITION 90
AS
    DECLARE VARIABLE HDR INTEGER;
    DECLARE VARIABLE OPER INTEGER;
    DECLARE VARIABLE SUP INTEGER;
    DECLARE VARIABLE EVENTO VARCHAR(20);
    DECLARE VARIABLE DESCRICAO VARCHAR(150);
BEGIN
    IF (RDB$GET_CONTEXT('USER_SESSION', 'SYNC_SUBIDA') IS NOT NULL) THEN
        EXIT;
    BEGIN
        HDR = CAST(RDB$GET_CONTEXT('USER_SESSION', 'AUD_FKHDR') AS INTEGER);
        OPER = CAST(RDB$GET_CONTEXT('USER_SESSION', 'AUD_OPER') AS INTEGER);
        SUP = CAST(RDB$GET_CONTEXT('USER_SESSION', 'AUD_SUP') AS INTEGER);
        WHEN ANY DO
        BEGIN
            HDR = NULL;
            OPER = NULL;
            SUP = NULL;
        END
    END
    EVENTO = COALESCE(LEFT(RDB$GET_CONTEXT('USER_SESSION', 'AUD_EVENTO'), 20), 'NAO_AUDITADO');
    DESCRICAO = NULL;
    SELECT FIRST 1 LEFT(DESCRICAO, 150) FROM PRODUTO WHERE CODIGO = OLD.ID_PRODUTO INTO :DESCRICAO;
    INSERT INTO AUDITORIA_KALVO_ITEM (CODIGO, FK_AUDITORIA, FK_VENDA, DATAHORA, EVENTO, ORIGEM, ID_OPERADOR,
        ID_SUPERVISOR, ID_PRODUTO, COD_BARRA, DESCRICAO, UNIDADE, QTD, PRECO, VDESCONTO, TOTAL, MOTIVO)
    VALUES (GEN_ID(GEN_AUDITORIA_KALVO_ITEM, 1), :HDR, OLD.FKVENDA, CURRENT_TIMESTAMP, :EVENTO, 'TRIGGER', :OPER,
        :SUP, OLD.ID_PRODUTO, OLD.COD_BARRA, :DESCRICAO, OLD.UNIDADE, OLD.QTD, OLD.PRECO, OLD.VDESCONTO, OLD.TOTAL,
        LEFT(RDB$GET_CONTEXT('USER_SESSION', 'AUD_MOTIVO'), 255));
END^
SET TERM ; ^
COMMIT;
--#migracao R:gen_auditoria_kalvo_adiante|Geradores da auditoria à frente do maior código gravado
-- Um gerador atrás dos códigos faz a auditoria falhar na chave, e com ela toda
-- exclusão de item da venda.
SET TERM ^ ;
EXECUTE BLOCK
AS
    DECLARE VARIABLE MAIOR BIGINT;
    DECLARE VARIABLE ATUAL BIGINT;
BEGIN
    SELECT COALESCE(MAX(CODIGO), 0) FROM AUDITORIA_KALVO INTO :MAIOR;
    ATUAL = GEN_ID(GEN_AUDITORIA_KALVO, 0);
    IF (ATUAL < MAIOR) THEN
        ATUAL = GEN_ID(GEN_AUDITORIA_KALVO, MAIOR - ATUAL);
    SELECT COALESCE(MAX(CODIGO), 0) FROM AUDITORIA_KALVO_ITEM INTO :MAIOR;
    ATUAL = GEN_ID(GEN_AUDITORIA_KALVO_ITEM, 0);
    IF (ATUAL < MAIOR) THEN
        ATUAL = GEN_ID(GEN_AUDITORIA_KALVO_ITEM, MAIOR - ATUAL);
END^
SET TERM ; ^
COMMIT;
--#migracao 20261216_20_cliente_credito_razao|Razão de crédito do cliente: empresa, hora, devolução, usuário
-- TIPO G: gerado por uma devolução (FK_DEVOLUCAO); U: usado numa venda (FK_VENDA).
-- A chave para PESSOA traz o índice de FK_CLIENTE que o saldo percorre.
ALTER TABLE CLIENTE_CREDITO ADD FKEMPRESA INTEGER;
ALTER TABLE CLIENTE_CREDITO ADD HORA TIME;
ALTER TABLE CLIENTE_CREDITO ADD FK_DEVOLUCAO INTEGER;
ALTER TABLE CLIENTE_CREDITO ADD FK_USUARIO INTEGER;
COMMIT;
ALTER TABLE CLIENTE_CREDITO ADD CONSTRAINT FK_CLIENTE_CREDITO_PESSOA FOREIGN KEY (FK_CLIENTE) REFERENCES PESSOA (CODIGO);
COMMIT;
--#migracao 20261216_21_caixa_cartao|Linhas de cartão no livro caixa: forma, tipo de cartão, hora, usuário
-- ECARTAO C crédito, D débito; FK_CARTAO só na parcela do crédito. As colunas que a
-- abertura do caixa também usa só entram quando faltam.
SET TERM ^ ;
EXECUTE BLOCK
AS
BEGIN
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CAIXA' AND RDB$FIELD_NAME = 'FK_CARTAO')) THEN
        EXECUTE STATEMENT 'ALTER TABLE CAIXA ADD FK_CARTAO INTEGER';
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CAIXA' AND RDB$FIELD_NAME = 'ECARTAO')) THEN
        EXECUTE STATEMENT 'ALTER TABLE CAIXA ADD ECARTAO CHAR(1)';
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CAIXA' AND RDB$FIELD_NAME = 'HORA_EMISSAO')) THEN
        EXECUTE STATEMENT 'ALTER TABLE CAIXA ADD HORA_EMISSAO TIME';
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CAIXA' AND RDB$FIELD_NAME = 'EMPRESA')) THEN
        EXECUTE STATEMENT 'ALTER TABLE CAIXA ADD EMPRESA INTEGER';
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CAIXA' AND RDB$FIELD_NAME = 'TIPO_MOVIMENTO')) THEN
        EXECUTE STATEMENT 'ALTER TABLE CAIXA ADD TIPO_MOVIMENTO VARCHAR(2)';
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CAIXA' AND RDB$FIELD_NAME = 'ID_USUARIO')) THEN
        EXECUTE STATEMENT 'ALTER TABLE CAIXA ADD ID_USUARIO INTEGER';
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CAIXA' AND RDB$FIELD_NAME = 'FPG')) THEN
        EXECUTE STATEMENT 'ALTER TABLE CAIXA ADD FPG INTEGER';
END^
SET TERM ; ^
COMMIT;
--#migracao 20261216_22_creceber_parcelas_da_venda|Parcelas da venda: letra da linha, forma e vendedor
-- CARTAO é a letra da linha de pagamento (Q, F, C, E) e FPG_VENDA a forma: as parcelas de
-- uma linha são as da venda, letra e forma. O vendedor passa a ID_VENDEDOR.
SET TERM ^ ;
EXECUTE BLOCK
AS
BEGIN
    IF (EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CRECEBER' AND RDB$FIELD_NAME = 'FK_VENDEDOR')
        AND NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CRECEBER' AND RDB$FIELD_NAME = 'ID_VENDEDOR')) THEN
        EXECUTE STATEMENT 'ALTER TABLE CRECEBER ALTER COLUMN FK_VENDEDOR TO ID_VENDEDOR';
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CRECEBER' AND RDB$FIELD_NAME = 'ID_VENDEDOR')) THEN
        EXECUTE STATEMENT 'ALTER TABLE CRECEBER ADD ID_VENDEDOR INTEGER';
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CRECEBER' AND RDB$FIELD_NAME = 'CARTAO')) THEN
        EXECUTE STATEMENT 'ALTER TABLE CRECEBER ADD CARTAO CHAR(1)';
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CRECEBER' AND RDB$FIELD_NAME = 'FPG_VENDA')) THEN
        EXECUTE STATEMENT 'ALTER TABLE CRECEBER ADD FPG_VENDA INTEGER';
END^
SET TERM ; ^
COMMIT;
CREATE INDEX IDX_CRECEBER_VENDA_CARTAO ON CRECEBER (FK_VENDA, CARTAO);
--#migracao 20261216_23_gen_lote_caixa|Gerador dos lotes (turnos) do caixa
-- Cada tentativa de abrir o caixa tira um número; o que sobrar de uma tentativa recusada não volta.
CREATE SEQUENCE GEN_LOTE_CAIXA;
COMMIT;
--#migracao 20261216_43_sync_fechamento_local|Fechamentos de caixa feitos sem o servidor
-- Sem chaves estrangeiras: a linha nasce na cópia e sobe com o resto dela; uma chave que
-- falhasse pararia a subida do caixa inteiro. SITUACAO P por concluir, E em conclusão, C concluído.
CREATE SEQUENCE GEN_SYNC_FECHAMENTO_LOCAL;
CREATE TABLE SYNC_FECHAMENTO_LOCAL (
    CODIGO       INTEGER NOT NULL,
    LOTE         INTEGER NOT NULL,
    USUARIO      INTEGER,
    CAIXA        INTEGER,
    FKEMPRESA    INTEGER,
    DECLARADO    NUMERIC(15,2),
    FECHADO_EM   TIMESTAMP,
    NO_ID        VARCHAR(38),
    COMPUTADOR   VARCHAR(35),
    SITUACAO     CHAR(1) DEFAULT 'P',
    CONCLUIDO_EM TIMESTAMP,
    ESPERADO     NUMERIC(15,2),
    DIFERENCA    NUMERIC(15,2),
    ERRO         VARCHAR(500),
    CONSTRAINT PK_SYNC_FECHAMENTO_LOCAL PRIMARY KEY (CODIGO)
);
-- A conclusão lê os fechamentos deste computador por situação
CREATE INDEX IX_SYNC_FECHAMENTO_LOCAL_NO ON SYNC_FECHAMENTO_LOCAL (NO_ID, SITUACAO);
CREATE INDEX IX_SYNC_FECHAMENTO_LOCAL_LOTE ON SYNC_FECHAMENTO_LOCAL (LOTE);
COMMIT;
--#migracao 20261216_43_sync_caixa_preso|Turnos de caixa com vendas de outro computador por subir
-- O sincronizador grava o turno quando uma cópia ainda guarda vendas dele e apaga quando
-- elas sobem; enquanto houver linha, o caixa do turno não fecha.
CREATE TABLE SYNC_CAIXA_PRESO (
    LOTE   INTEGER NOT NULL,
    NO_ID  VARCHAR(38) NOT NULL,
    DESDE  TIMESTAMP,
    CONSTRAINT PK_SYNC_CAIXA_PRESO PRIMARY KEY (LOTE, NO_ID)
);
-- O programa reconhece a recusa pelo começo da mensagem
CREATE EXCEPTION EX_CAIXA_PRESO 'CAIXA_PRESO: o caixa do lote tem vendas de outro computador por subir';
COMMIT;
--#migracao R:trg_contas_caixa_preso|Recusa fechar o caixa de um turno que outro computador ainda guarda
-- Só a passagem de aberto para fechado é barrada; a abertura e as outras mudanças passam.
SET TERM ^ ;
CREATE OR ALTER TRIGGER CONTAS_CAIXA_PRESO FOR CONTAS
ACTIVE BEFORE UPDATE POSITION 0
AS
BEGIN
    IF (OLD.SITUACAO = 'A' AND NEW.SITUACAO IS DISTINCT FROM 'A' AND COALESCE(OLD.LOTE, 0) > 0) THEN
        IF (EXISTS (SELECT 1 FROM SYNC_CAIXA_PRESO WHERE LOTE = OLD.LOTE)) THEN
            EXCEPTION EX_CAIXA_PRESO
                'CAIXA_PRESO: o caixa do lote ' || OLD.LOTE || ' tem vendas de outro computador por subir';
END^
SET TERM ; ^
COMMIT;
