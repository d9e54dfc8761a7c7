-- Natures of operation of the demo store's NF-e; 5929 was deactivated and still names old notes.
INSERT INTO CFOP (CODIGO, DESCRICAO, ATIVO) VALUES (1202, 'Devolução de venda de mercadoria adquirida ou recebida de terceiros', 'S');
INSERT INTO CFOP (CODIGO, DESCRICAO, ATIVO) VALUES (1411, 'Devolução de venda de mercadoria adquirida ou recebida de terceiros em operação com mercadoria sujeita ao regime de substituição tributária', 'S');
INSERT INTO CFOP (CODIGO, DESCRICAO, ATIVO) VALUES (5102, 'Venda de mercadoria adquirida ou recebida de terceiros', 'S');
INSERT INTO CFOP (CODIGO, DESCRICAO, ATIVO) VALUES (5405, 'Venda de mercadoria adquirida ou recebida de terceiros em operação com mercadoria sujeita ao regime de substituição tributária, na condição de contribuinte substituído', 'S');
INSERT INTO CFOP (CODIGO, DESCRICAO, ATIVO) VALUES (5929, 'Lançamento efetuado em decorrência de emissão de documento fiscal relativo a operação ou prestação também registrada em equipamento Emissor de Cupom Fiscal - ECF', 'N');
INSERT INTO CFOP (CODIGO, DESCRICAO, ATIVO) VALUES (5933, 'Prestação de serviço tributado pelo ISSQN', 'S');
INSERT INTO CFOP (CODIGO, DESCRICAO, ATIVO) VALUES (5949, 'Outra saída de mercadoria ou prestação de serviço não especificado', 'S');
INSERT INTO CFOP (CODIGO, DESCRICAO, ATIVO) VALUES (6102, 'Venda de mercadoria adquirida ou recebida de terceiros', 'S');
INSERT INTO CFOP (CODIGO, DESCRICAO, ATIVO) VALUES (6108, 'Venda de mercadoria adquirida ou recebida de terceiros, destinada a não contribuinte', 'S');
INSERT INTO CFOP (CODIGO, DESCRICAO, ATIVO) VALUES (6404, 'Venda de mercadoria sujeita ao regime de substituição tributária, cujo imposto já tenha sido retido anteriormente', 'S');
COMMIT;
