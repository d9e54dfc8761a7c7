-- Demo store: one fictional shop in São Paulo. The users are in 20_usuarios.sql;
-- this computer's terminal row is registered by the program at the first login.

INSERT INTO CIDADE (CODIGO, DESCRICAO, UF, CODUF)
VALUES (3550308, 'São Paulo', 'SP', 35);

-- Every switch not named here takes the new-company default of the column. The register's
-- rules are the ones a shop sets: deleting an item, cancelling a sale, a withdrawal and a supply
-- take a supervisor (EXCLUI_KALVO); so does an item discount (DESCONTO_ITEM_KALVO); a sale's
-- discount on the payment screen (HABILITA_DESCONTO_KALVO) above 10 % (DESCONTO_MAXIMO) takes
-- one too; the closing is blind: the operator counts the drawer without seeing the totals
-- (EXIBE_RESUMO_CAIXA 'N').
INSERT INTO EMPRESA (
    CODIGO, RAZAO, FANTASIA, TIPO, CNPJ, IE, CRT,
    ENDERECO, NUMERO, BAIRRO, CIDADE, ID_CIDADE, UF, ID_UF, CEP,
    FONE, EMAIL, FUNDACAO, MULTI_IDIOMA,
    NFE_SERIE, RESPONSAVEL_TECNICO, PESQUISA_POR_PARTE, EXIBIR_FOTO_PRODUTO,
    CFOP_EXTERNO, CSOSN_EXTERNO, CST_EXTERNO,
    EXCLUI_KALVO, DESCONTO_ITEM_KALVO, HABILITA_DESCONTO_KALVO, DESCONTO_MAXIMO, EXIBE_RESUMO_CAIXA)
VALUES (
    1, 'MERCADINHO BOA VISTA COMERCIO DE ALIMENTOS LTDA', 'Mercadinho Boa Vista', 'JURÍDICA',
    '47.318.925/0001-49', '148.273.053.118', 1,
    'RUA DAS AMOREIRAS', '215', 'VILA MARIANA', 'São Paulo', 3550308, 'SP', 35, '04117000',
    '1132567890', 'contato@boavista.example.com', DATE '2019-03-11', 'N',
    1, 'S', 'S', 'S',
    '6102', '102', '041',
    'S', 'S', 'S', 10, 'N');

-- The fiscal-settings row takes every column default; the document folders
-- stay empty until the program fills them from its own folder.
-- Labels of the shop's scale: prefix 2, weight in grams after the product's own prefix.
INSERT INTO VENDAS_PARAMETROS (EMPRESA, UF, PREFIXO_BALANCA, MODELO_BALANCA) VALUES (1, 'SP', '2', 1);

INSERT INTO CONFIG (
    VERSAO, TITULO_SISTEMA, SUB_TITULO_SISTEMA, EMPRESA, CNPJ, CONTATO,
    EMAIL_SUPORTE, FONE1, SITE, BLOQUEAR_PERSONALIZACAO)
VALUES (
    500, 'Kalvo', 'Frente de caixa', 'Kalvo Sistemas', '61.820.437/0001-66', 'Suporte Kalvo',
    'suporte@kalvo.example.com', '11987654321', 'www.kalvo.example.com', 'N');

-- The technical responsible mirrors the software house of CONFIG.
INSERT INTO RESPONSAVEL_TECNICO (CODIGO, CNPJ, NOME, EMAIL, TELEFONE)
VALUES (1, '61.820.437/0001-66', 'Suporte Kalvo', 'suporte@kalvo.example.com', '11987654321');

-- Screens that carry permissions, so the demo users can be granted them. GRUPO is the form a
-- menu item opens: the lookup tables' windows read their rights through it.
INSERT INTO TELAS (CODIGO, TELA, NOME) VALUES (1, 'MnKalvo', 'Kalvo (frente de caixa)');
INSERT INTO TELAS (CODIGO, TELA, NOME) VALUES (2, 'MnTerminais', 'Central: este computador');
INSERT INTO TELAS (CODIGO, TELA, GRUPO, NOME, PAI) VALUES (3, 'MnGrupo', 'TfrmGrupo', 'Grupos', 'Produtos');
INSERT INTO TELAS (CODIGO, TELA, GRUPO, NOME, PAI) VALUES (4, 'MnMarca', 'TfrmMarca', 'Marcas', 'Produtos');
INSERT INTO TELAS (CODIGO, TELA, GRUPO, NOME, PAI) VALUES (5, 'MnUnidade', 'TfrmUnidade', 'Unidades', 'Produtos');

COMMIT;
