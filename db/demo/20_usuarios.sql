-- Demo users. Their passwords are stored as typed (ECAIXA 'N'): the program scrambles them with
-- the installation's key at its first connection, as it does for any user not yet scrambled.
INSERT INTO USUARIOS (CODIGO, LOGIN, SENHA, ECAIXA, SENHA_CASO, SUPERVISOR, ATIVO)
VALUES (1, 'CAIXA', '1234', 'N', 'N', 'N', 'S');
INSERT INTO USUARIOS (CODIGO, LOGIN, SENHA, ECAIXA, SENHA_CASO, SUPERVISOR, ATIVO)
VALUES (2, 'SUPERVISOR', '4321', 'N', 'N', 'S', 'S');

-- Both may open the sale screen; the supervisor may also register this computer.
INSERT INTO PEMISSOES (FKUSUARIO, FKTELA, VISUALIZAR, EDITAR, INCLUIR, EXCLUIR, VISIVEL)
VALUES (1, 1, 'S', 'S', 'S', 'N', 'S');
INSERT INTO PEMISSOES (FKUSUARIO, FKTELA, VISUALIZAR, EDITAR, INCLUIR, EXCLUIR, VISIVEL)
VALUES (2, 1, 'S', 'S', 'S', 'S', 'S');
INSERT INTO PEMISSOES (FKUSUARIO, FKTELA, VISUALIZAR, EDITAR, INCLUIR, EXCLUIR, VISIVEL)
VALUES (2, 2, 'S', 'S', 'S', 'S', 'S');

-- Groups, brands and units: the supervisor keeps them; the operator, registering a product by
-- the supervisor's leave, may add a missing one ("F2 · Novo") but not change those there are.
INSERT INTO PEMISSOES (FKUSUARIO, FKTELA, VISUALIZAR, EDITAR, INCLUIR, EXCLUIR, VISIVEL)
SELECT 1, CODIGO, 'S', 'N', 'S', 'N', 'S' FROM TELAS WHERE TELA IN ('MnGrupo', 'MnMarca', 'MnUnidade');
INSERT INTO PEMISSOES (FKUSUARIO, FKTELA, VISUALIZAR, EDITAR, INCLUIR, EXCLUIR, VISIVEL)
SELECT 2, CODIGO, 'S', 'S', 'S', 'S', 'S' FROM TELAS WHERE TELA IN ('MnGrupo', 'MnMarca', 'MnUnidade');

COMMIT;
