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

COMMIT;
